"""What the fuzzers share: building a script with zoq and classifying the result, reducing a
program line by line while a finding holds, keeping each distinct finding once, and the run
over a seed range on parallel jobs."""

import argparse
import glob
import hashlib
import os
import re
import shutil
import subprocess
import tempfile
import threading
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# A build failure is a C++ error from generated code (a fault of the tool whatever the input)
# when the native compile ran, unless every error lies in the script's own native C++ bodies;
# otherwise it is the analysis' script diagnostic.
NATIVE_FAILURE = "Native compilation failed."
POSITIONED_ERROR = re.compile(r"file: ([^\r\n]*)\r?\nline: (\d+) \((\d+)\)\r?\nERROR: ")


@dataclass
class Build:
    status: str  # "built", "cxx_error", "refused" or "crashed"
    error: str = ""  # the first error
    log: str = ""


def first_error(log):
    for line in log.replace("\r", "").splitlines():
        if line.startswith("ERROR: "):
            return line[7:]
    return log.strip().splitlines()[-1] if log.strip() else "no output"


def error_key(error):
    """The first error with its numbers blotted out (counters in generated names, sizes), to
    group findings: names stay, so that one message of two causes keeps a program of each."""
    return re.sub(r"\d+", "N", error)


def position(text, offset):
    """The line and column of an offset, both from 1."""
    return text.count("\n", 0, offset) + 1, offset - text.rfind("\n", 0, offset)


def native_bodies(text):
    """The first and last positions of each scriptcpp body, braces counted."""
    bodies = []
    for keyword in re.finditer(r"\bscriptcpp\b", text):
        start = text.find("{", keyword.end())
        if start < 0:
            break
        depth, end = 0, start
        for end in range(start, len(text)):
            depth += {"{": 1, "}": -1}.get(text[end], 0)
            if depth == 0:
                break
        bodies.append((position(text, start), position(text, end)))
    return bodies


def only_native_body_errors(log, script):
    """Every error of a failed native compile lies in a native body of the script: the
    script's own C++, which zoq reports at its script position."""
    with open(script, errors="replace") as source:
        bodies = native_bodies(source.read())
    errors = POSITIONED_ERROR.findall(log)
    name = os.path.basename(script)
    return bool(errors) and len(errors) == log.count("ERROR: ") and all(
        file == name and any(first <= (int(line), int(column)) <= last for first, last in bodies)
        for file, line, column in errors)


def build(zoq, script, timeout=180):
    """Builds script (release, unoptimised, one job) into an executable beside it, with the
    compiler cache of the caller's TMPDIR."""
    command = [zoq, "-c", "-Q", "-s", "build.linux_bundle=0", "-s", "compiler.optimization=0",
               "-s", "compiler.jobs=1", os.path.basename(script)]
    try:
        done = subprocess.run(command, cwd=os.path.dirname(script),
                              capture_output=True, text=True, errors="replace", timeout=timeout)
    except subprocess.TimeoutExpired:
        return Build("crashed", "the build timed out")
    log = done.stdout + done.stderr
    if done.returncode == 0:
        return Build("built", log=log)
    if NATIVE_FAILURE in log:
        native = only_native_body_errors(log, script)
        return Build("refused" if native else "cxx_error", first_error(log), log)
    if done.returncode == 70 and "ERROR" in log:
        return Build("refused", first_error(log), log)
    return Build("crashed", f"zoq exited with {done.returncode}: {first_error(log)}", log)


def run(command, cwd, timeout=20):
    """Runs a program; returns (exit status, standard output)."""
    try:
        done = subprocess.run(command, cwd=cwd, capture_output=True, timeout=timeout, stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        return "timeout", b""
    return done.returncode, done.stdout


def reduce_lines(text, holds, budget):
    """Removes chunks of lines, halving the chunk size, while holds(candidate) stays true.
    Each call of holds counts against the budget."""
    lines = text.splitlines(keepends=True)
    chunk = max(1, len(lines) // 2)
    while budget > 0:
        start = 0
        removed = False
        while start < len(lines) and budget > 0:
            candidate = lines[:start] + lines[start + chunk:]
            budget -= 1
            if candidate and holds("".join(candidate)):
                lines = candidate
                removed = True
            else:
                start += chunk
        if chunk == 1 and not removed:
            break
        chunk = max(1, chunk // 2)
    return "".join(lines)


class Keeper:
    """Keeps the first program of each distinct finding in a folder, reduced. Findings kept
    earlier in the folder of known findings are counted but not kept again."""

    def __init__(self, campaign, folder, known_folder):
        self.campaign = campaign
        self.folder = folder
        self.seen = {}  # (kind, key) -> count
        self.known = set()
        for path in glob.glob(os.path.join(known_folder, "*.zoq")):
            with open(path) as kept:
                kind, _, error = kept.readline()[3:].rstrip("\n").partition(": ")
            self.known.add((kind, error_key(error)))
        os.makedirs(folder, exist_ok=True)

    def is_new(self, kind, key):
        self.seen[(kind, key)] = self.seen.get((kind, key), 0) + 1
        return self.seen[(kind, key)] == 1 and (kind, key) not in self.known

    def unknown(self):
        return [finding for finding in self.seen if finding not in self.known]

    def keep(self, kind, key, error, text, origin):
        digest = hashlib.sha1(f"{kind}\n{key}".encode()).hexdigest()[:10]
        path = os.path.join(self.folder, f"{self.campaign}_{kind}_{digest}.zoq")
        with open(path, "w") as out:
            out.write(f"// {kind}: {error}\n// from {origin}\n{text}")
        return path

    def summary(self):
        lines = []
        for (kind, key), count in sorted(self.seen.items(), key=lambda item: -item[1]):
            known = " (known)" if (kind, key) in self.known else ""
            lines.append(f"{count:6} {kind}: {key}{known}")
        return "\n".join(lines)


class Campaign:
    """Checks the cases of a seed range on parallel jobs and keeps the flagged ones, reduced.
    A subclass gives case(seed) -> (origin, text) and verdict(text, folder) -> (kind, first
    error) or None for a case that is not valid input; FLAGGED names the kinds to keep."""

    NOUN = "cases"
    FLAGGED = ()

    def __init__(self, options):
        self.options = options
        self.work = tempfile.mkdtemp(prefix="zoq-fuzz-")
        self.keeper = Keeper(self.NOUN, options.keep, options.known)
        self.lock = threading.Lock()
        self.counts = {}

    def check(self, seed):
        folder = os.path.join(self.work, f"seed{seed}")
        origin, text = self.case(seed)
        verdict = self.verdict(text, folder)
        if verdict is None:
            print(f"seed {seed}: {origin} is not valid input", flush=True)
            verdict = ("invalid", "")
        kind, key = verdict[0], error_key(verdict[1])
        with self.lock:
            self.counts[kind] = self.counts.get(kind, 0) + 1
            new = kind in self.FLAGGED and self.keeper.is_new(kind, key)
            done = sum(self.counts.values())
            if done % 250 == 0:
                print(f"{done} {self.NOUN}: {self.counts_text()}", flush=True)
        if new:
            reduced = reduce_lines(text, lambda t: self.verdict(t, folder + "-r") == verdict, self.options.budget)
            path = self.keeper.keep(kind, key, verdict[1], reduced, origin)
            print(f"seed {seed}: {kind}: {verdict[1]} -> {os.path.relpath(path)}", flush=True)
        elif kind in self.FLAGGED:
            print(f"seed {seed}: {kind}: {verdict[1]} (kept before)", flush=True)
        shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(folder + "-r", ignore_errors=True)

    def counts_text(self):
        return ", ".join(f"{kind} {n}" for kind, n in sorted(self.counts.items()))

    def main(self):
        first, count = self.options.seed, self.options.count
        with ThreadPoolExecutor(self.options.jobs) as pool:
            list(pool.map(self.check, range(first, first + count)))
        shutil.rmtree(self.work, ignore_errors=True)
        print(f"{self.NOUN}: {count} (seeds {first}..{first + count - 1}): {self.counts_text()}")
        if self.keeper.seen:
            print("findings by first error:\n" + self.keeper.summary())
        return 1 if self.keeper.unknown() or "invalid" in self.counts else 0


def write_script(folder, name, text):
    os.makedirs(folder, exist_ok=True)
    script = os.path.join(folder, name)
    with open(script, "w") as out:
        out.write(text)
    return script


def arguments(description, **defaults):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--count", type=int, required=True)
    parser.add_argument("--seed", type=int, default=0)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--budget", type=int, default=120, help="builds spent reducing one finding")
    found = os.path.join(ROOT, "tests", "fuzz", "found")
    parser.add_argument("--keep", default=found, help="where new findings go")
    parser.add_argument("--known", default=found, help="the findings kept earlier")
    parser.add_argument("--zoq", default=os.path.join(ROOT, "build", "zoq"))
    for name, value in defaults.items():
        parser.add_argument(f"--{name}", default=value)
    return parser.parse_args()
