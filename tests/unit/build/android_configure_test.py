#!/usr/bin/env python3
"""Configures the phone build on this machine and checks that its native library is complete.

The phone build (android/native.cmake) takes its libraries from a prefix of Android builds;
this test stands the host's own libraries in for them, in a prefix of symbolic links laid out
as native.cmake expects, and configures the tree with ANDROID set. The configure stops when a
project library in the link closure of the phone's library is not built there (the top-level
CMakeLists.txt checks that), so a subsystem the game needs but the phone build leaves out
fails here instead of on the first phone build.

    android_configure_test.py CMAKE SOURCE_DIR
"""
import os
import subprocess
import sys
import tempfile


def link_tree(target, source):
    os.makedirs(target, exist_ok=True)
    for name in os.listdir(source):
        dest = os.path.join(target, name)
        if not os.path.lexists(dest):
            os.symlink(os.path.join(source, name), dest)


def fake_prefix(root, abi):
    multiarch = subprocess.run(["gcc", "-print-multiarch"], capture_output=True, text=True).stdout.strip()
    libdir = os.path.join("/usr/lib", multiarch) if multiarch else "/usr/lib"
    prefix = os.path.join(root, abi)
    os.makedirs(os.path.join(prefix, "lib", "pkgconfig"))
    for name in os.listdir(libdir):
        if name != "pkgconfig":
            os.symlink(os.path.join(libdir, name), os.path.join(prefix, "lib", name))
    # native.cmake limits pkg-config to the prefix: every .pc the host has, in one folder.
    for folder in (os.path.join(libdir, "pkgconfig"), "/usr/share/pkgconfig", "/usr/lib/pkgconfig"):
        if os.path.isdir(folder):
            link_tree(os.path.join(prefix, "lib", "pkgconfig"), folder)
    os.symlink("/usr/include", os.path.join(prefix, "include"))
    # SDL's CMake packages locate themselves relative to the multiarch folder.
    for name in ("bin", "include", "lib"):
        os.symlink(os.path.join("/usr", name), os.path.join(root, name))


def main():
    cmake, source = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        deps = os.path.join(tmp, "deps")
        fake_prefix(deps, "host")
        build = os.path.join(tmp, "build")
        run = subprocess.run([cmake, "-S", source, "-B", build, "-G", "Ninja", "-DANDROID=ON",
                              "-DANDROID_ABI=host", "-DTINTORA_ANDROID_DEPS=" + deps,
                              "-DCMAKE_BUILD_TYPE=Release"], capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stdout[-4000:])
            print(run.stderr[-4000:])
            print("FAIL: the phone build does not configure")
            return 1
        with open(os.path.join(build, "build.ninja")) as f:
            ninja = f.read()
        failures = []
        for output in ("main/libmain.so", "import/libtintora_import.a", "libtintora_picture_writer.a"):
            if output not in ninja:
                failures.append("the phone build does not make " + output)
        for forbidden in ("libtintora_pack_core", "tintora-pack", "libtintora_sprite", "tests/"):
            if forbidden in ninja:
                failures.append("the phone build makes " + forbidden + ", a desktop-only part")
        for line in failures:
            print("FAIL: " + line)
        if not failures:
            print("OK: the phone build configures with every library its native library links")
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
