# The native library for the APK, built by the Android Gradle plugin with the NDK's toolchain
# file (included from the top-level CMakeLists.txt when ANDROID is set).
#
# The libraries the game links are not part of the NDK: they come prebuilt for each ABI from
# TINTORA_ANDROID_DEPS/<abi> (lib/, include/, lib/pkgconfig/, lib/cmake/): SDL2, SDL2_ttf,
# SDL2_mixer and SDL2_image as shared libraries (SDL's Java activity loads them), libspng,
# libzip, libcurl with OpenSSL, pugixml, nlohmann_json, the GLU tessellator, libwebp (with
# libwebpmux), cairo and potrace (the photo import's picture writer) as static ones. zlib is
# the NDK's own. The README's Android section lists the versions.
set(TINTORA_ANDROID_DEPS "" CACHE PATH "Prefix of the native libraries built for Android, one folder per ABI")
set(deps "${TINTORA_ANDROID_DEPS}/${ANDROID_ABI}")
if(NOT TINTORA_ANDROID_DEPS OR NOT EXISTS "${deps}/lib")
  message(FATAL_ERROR "No native libraries for ${ANDROID_ABI} at '${deps}' (set TINTORA_ANDROID_DEPS; "
                      "see the README's Android section)")
endif()

# Find the dependencies in the prefix only, never on the build machine.
list(PREPEND CMAKE_FIND_ROOT_PATH "${deps}")
list(PREPEND CMAKE_PREFIX_PATH "${deps}")
set(ENV{PKG_CONFIG_LIBDIR} "${deps}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(PKG_CONFIG_USE_CMAKE_PREFIX_PATH ON)

# Nothing that runs on the build machine: no tests, benchmarks, fuzzers or content tools.
set(TINTORA_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(TINTORA_BUILD_BENCH OFF CACHE BOOL "" FORCE)
set(TINTORA_BUILD_FUZZ OFF CACHE BOOL "" FORCE)
