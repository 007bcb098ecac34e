#!/usr/bin/env bash
# scripts/android on a machine without the Android tools: exit status 2 and a line for each
# thing that is missing, before anything is built.
set -u
script="$1"
out=$(env -u ANDROID_NDK_HOME -u ANDROID_SDK_ROOT -u TINTORA_ANDROID_DEPS -u TINTORA_SDL2_SOURCE \
  -u ANDROID_GRADLE PATH=/usr/bin:/bin bash "$script" 2>&1)
status=$?
fail=0
[ "$status" -eq 2 ] || { echo "exit status $status, expected 2"; fail=1; }
for word in ANDROID_NDK_HOME ANDROID_SDK_ROOT TINTORA_ANDROID_DEPS TINTORA_SDL2_SOURCE; do
  grep -q "$word is not set" <<< "$out" || { echo "no line about $word"; fail=1; }
done
# A set variable that points at no NDK is named with its value.
out=$(ANDROID_NDK_HOME=/nonexistent-ndk bash "$script" 2>&1)
grep -q "ANDROID_NDK_HOME=/nonexistent-ndk has no build/cmake/android.toolchain.cmake" <<< "$out" ||
  { echo "no line about the NDK path"; fail=1; }
[ $fail -eq 0 ] || echo "$out"
exit $fail
