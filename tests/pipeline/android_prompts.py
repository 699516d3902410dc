#!/usr/bin/env python3
"""Answers the Android project questions of a build in a pseudo-terminal and
checks that the answers reach the project's .ini in order.

usage: android_prompts.py ZOQ_FAKE_COMPILER ANDROID_COMPONENT SCRATCH_FOLDER"""
import os
import pty
import select
import shutil
import sys
import time

compiler, component, root = sys.argv[1:4]
shutil.rmtree(root, ignore_errors=True)
os.makedirs(os.path.join(root, "bin", "lib_android"))
os.makedirs(os.path.join(root, "work"))
tool = os.path.join(root, "bin", "zoq_fake_compiler")
os.link(compiler, tool) if os.stat(compiler).st_dev == os.stat(root).st_dev else shutil.copy2(compiler, tool)
shutil.copyfile(component, os.path.join(root, "bin", "lib_android", "android-arm64.zoqtarget"))
with open(os.path.join(root, "work", "my game.vsk"), "w") as script:
    script.write("void main() {}\n")
os.environ["XDG_CONFIG_HOME"] = os.path.join(root, "config")

answers = [("Package name of the Android application (for example com.example.mygame): [com.example.mygame] ", ""),
           ("Name of the application shown to users: [my game] ", "My Game"),
           ("Icon of the application (a PNG, JPEG or WebP file; empty for none): ", "")]

pid, fd = pty.fork()
if pid == 0:
    os.chdir(os.path.join(root, "work"))
    os.execv(tool, [tool, "-p", "android", "-C", "my game.vsk"])

output = b""
deadline = time.time() + 60
while time.time() < deadline:
    if answers and answers[0][0].encode() in output:
        os.write(fd, (answers.pop(0)[1] + "\n").encode())
    ready, _, _ = select.select([fd], [], [], 1)
    if ready:
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        output += chunk
_, status = os.waitpid(pid, 0)
text = output.decode(errors="replace")
settings = open(os.path.join(root, "work", "my game.ini")).read() if os.path.exists(
    os.path.join(root, "work", "my game.ini")) else ""
expected = "[build]\nproduct_identifier=com.example.mygame\nproduct_name=My Game\nandroid_icon=\n"
if answers or os.waitstatus_to_exitcode(status) != 0 or settings != expected:
    sys.exit("unanswered: %r\nexit: %d\nsettings: %r\noutput:\n%s" %
             ([q for q, _ in answers], os.waitstatus_to_exitcode(status), settings, text))
if not os.path.isfile(os.path.join(root, "work", "my game.apk")):
    sys.exit("no package was written\n" + text)
print("answered in order")
