// A dictionary stream that compiled programs and script modules both read:
// s "text", i int64 -5, d 2.5, b true, n {x: 1.0}, w string[] {p, q},
// o Saved {v: int64 77}.
#pragma once

inline constexpr char mixed_dictionary_hex[] = "0e16070400000000"
                                               "07000000"
                                               "0173"
                                               "0c0474657874"
                                               "0169"
                                               "08fbffffffffffffff"
                                               "0164"
                                               "0b0000000000000440"
                                               "0162"
                                               "0101"
                                               "016e"
                                               "0d0001000000"
                                               "0178"
                                               "0b000000000000f03f"
                                               "0177"
                                               "0e06737472696e670002000000"
                                               "0c0170"
                                               "0c0171"
                                               "016f"
                                               "1305536176656400"
                                               "01000000"
                                               "0176"
                                               "084d00000000000000";
