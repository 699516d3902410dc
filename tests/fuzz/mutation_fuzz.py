#!/usr/bin/env python3
"""Mutation fuzzer of the whole build: token-level mutants of the conformance corpus.

    mutation_fuzz.py --count N [--seed FIRST] [--jobs J] [--keep DIR] [--known DIR] [--zoq PATH]

Mutant SEED takes a corpus program and applies one to three mutations (swapped, duplicated or
deleted tokens, exchanged identifiers, extreme literals, changed types, added const, @, &in or
&out, casts, nesting), then builds it with "zoq -c". A mutant must either build or get a script
diagnostic: a C++ error from the generated code, or a crash of zoq, is reduced and kept in DIR
(one program for each distinct first error not already among the known ones in tests/fuzz/found).
Prints the counts; exits 1 when it found something not known.
"""

import glob
import os
import random
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fuzz_build  # noqa: E402

TOKEN = re.compile(r'\s+|//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\''
                   r'|0[xXbBoO][0-9a-fA-F_]+|\d+(?:\.\d*)?(?:[eE][-+]?\d+)?[fF]?|[A-Za-z_]\w*'
                   r'|>>>=|<<=|>>=|\*\*=|::|[-+*/%&|^!=<>]=|&&|\|\||\+\+|--|<<|\*\*|.', re.S)
TYPES = ["int8", "int16", "int", "int64", "uint8", "uint16", "uint", "uint64", "float", "double", "bool",
         "string", "array<int>", "dictionary", "void", "auto"]
EXTREMES = ["0", "-1", "127", "128", "255", "32768", "65535", "2147483647", "2147483648", "4294967295",
            "9223372036854775807", "9223372036854775808", "18446744073709551615", "0x80000000",
            "0xFFFFFFFFFFFFFFFF", "1e308", "0.1", "1.5f", "-0.0", '""', "true", "null"]
KEYWORDS = {"if", "else", "for", "while", "do", "return", "class", "interface", "enum", "switch", "case",
            "default", "break", "continue", "const", "null", "true", "false", "namespace", "funcdef",
            "cast", "this", "super", "in", "out", "inout", "is", "private", "protected", "final",
            "override", "abstract", "mixin", "shared", "external", "try", "catch", "get", "set"} | set(TYPES)


def tokens_of(text):
    """(space before, token) pairs; comments count as space."""
    pairs, space = [], ""
    for match in TOKEN.finditer(text):
        token = match.group(0)
        if token.isspace() or token.startswith("//") or token.startswith("/*"):
            space += token if token.isspace() else " "
        else:
            pairs.append((space, token))
            space = ""
    return pairs, space


def is_identifier(token):
    return re.fullmatch(r"[A-Za-z_]\w*", token) is not None and token not in KEYWORDS


def is_operand(token):
    return is_identifier(token) or re.fullmatch(r"\d[\w.]*", token) is not None


def mutate(pairs, r):
    pairs = list(pairs)
    spots = lambda test: [i for i, (_, t) in enumerate(pairs) if test(t)]  # noqa: E731
    kind = r.randrange(10)
    i = r.randrange(len(pairs))
    if kind == 0 and i + 1 < len(pairs):
        pairs[i], pairs[i + 1] = (pairs[i][0], pairs[i + 1][1]), (pairs[i + 1][0], pairs[i][1])
    elif kind == 1:
        pairs.insert(i, (" ", pairs[i][1]))
    elif kind == 2:
        del pairs[i]
    elif kind == 3:
        names = spots(is_identifier)
        if len(names) > 1:
            a, b = r.sample(names, 2)
            pairs[a] = (pairs[a][0], pairs[b][1])
    elif kind == 4:
        numbers = spots(lambda t: re.fullmatch(r"\d[\w.]*", t) is not None)
        if numbers:
            at = r.choice(numbers)
            pairs[at] = (pairs[at][0], r.choice(EXTREMES))
    elif kind == 5:
        types = spots(lambda t: t in TYPES)
        if types:
            at = r.choice(types)
            pairs[at] = (pairs[at][0], r.choice(TYPES))
    elif kind in (6, 7):
        types = spots(lambda t: t in TYPES or (t[:1].isupper() and is_identifier(t)))
        if types:
            at = r.choice(types)
            if kind == 6:
                pairs.insert(at, (pairs[at][0], "const"))
                pairs[at + 1] = (" ", pairs[at + 1][1])
            else:
                pairs.insert(at + 1, ("", r.choice(["@", "&in", "&out", "&", "@const", "[]"])))
    elif kind == 8:
        operands = spots(is_operand)
        if operands:
            at = r.choice(operands)
            space, token = pairs[at]
            kind_of_cast = r.choice([f"{r.choice(TYPES[:10])}(", f"cast<{r.choice(TYPES)}>(", "("])
            pairs[at] = (space, f"{kind_of_cast}{token})")
    else:
        operands = spots(is_operand)
        if len(operands) > 1:
            at, other = r.sample(operands, 2)
            space, token = pairs[at]
            pairs[at] = (space, f"(true ? {token} : {pairs[other][1]})")
    return pairs


def mutant(programs, seed):
    r = random.Random(seed)
    path = r.choice(programs)
    with open(path) as source:
        pairs, tail = tokens_of(source.read())
    for _ in range(r.choice([1, 1, 1, 2, 3])):
        if pairs:
            pairs = mutate(pairs, r)
    return os.path.basename(path), "".join(space + token for space, token in pairs) + tail


class MutationFuzz(fuzz_build.Campaign):
    NOUN = "mutants"
    FLAGGED = ("cxx_error", "crashed")

    def __init__(self, options):
        super().__init__(options)
        self.programs = sorted(glob.glob(os.path.join(options.corpus, "*.zoq")))

    def case(self, seed):
        origin, text = mutant(self.programs, seed)
        return f"mutation_fuzz.py seed {seed} of {origin}", text

    def verdict(self, text, folder):
        built = fuzz_build.build(self.options.zoq, fuzz_build.write_script(folder, "mutant.zoq", text))
        return built.status, built.error


if __name__ == "__main__":
    corpus = os.path.join(fuzz_build.ROOT, "tests", "conformance", "programs")
    sys.exit(MutationFuzz(fuzz_build.arguments(__doc__.splitlines()[0], corpus=corpus)).main())
