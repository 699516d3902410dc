#!/usr/bin/env python3
"""Differential test of zoq against the AngelScript reference runner on generated programs.

    differential.py --count N [--seed FIRST] [--jobs J] [--keep DIR] [--known DIR] [--zoq PATH] [--reference PATH]

Generates the programs of seeds FIRST .. FIRST+N-1, builds each with "zoq -c", runs it and the
same text on the reference runner, and compares standard output and exit status. A program
that zoq refuses, that stops with a C++ error, or whose run disagrees is reduced and kept in DIR
(one program for each distinct first error not already among the known ones in tests/fuzz/found).
Prints the counts; exits 1 when it found something not known.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fuzz_build  # noqa: E402
import program_generator  # noqa: E402


class Differential(fuzz_build.Campaign):
    NOUN = "programs"
    FLAGGED = ("refused", "cxx_error", "crashed", "disagreement")

    def case(self, seed):
        return f"program_generator.py seed {seed}", program_generator.generate(seed)

    def verdict(self, text, folder):
        script = fuzz_build.write_script(folder, "program.zoq", text)
        expected = fuzz_build.run([self.options.reference, "program.zoq"], folder)
        if expected[0] == 64:  # the reference does not compile it
            return None
        built = fuzz_build.build(self.options.zoq, script)
        if built.status != "built":
            return built.status, built.error
        actual = fuzz_build.run(["./program"], folder)
        if actual == expected:
            return "agreed", ""
        if actual[0] != expected[0]:
            return "disagreement", f"exit status {actual[0]}, the reference {expected[0]}"
        return "disagreement", "standard output differs"


if __name__ == "__main__":
    reference = os.path.join(fuzz_build.ROOT, "build", "tests", "conformance", "zoq_reference_runner")
    sys.exit(Differential(fuzz_build.arguments(__doc__.splitlines()[0], reference=reference)).main())
