#!/usr/bin/env bash
# Installs the build into a temporary prefix and makes its Debian packages, then uses each as
# a user would: the files where they belong, the programs run, a C program built with
# pkg-config and one with find_package(Velmar), both run on a simulated board that the
# installed eapi-sim-install put into a fresh system root.
#
# usage: check_install.sh BUILD_DIR SOURCE_DIR LIBDIR C_COMPILER
set -euo pipefail
build=$1
source=$2
libdir=$3
cc=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/velmar-install.XXXXXX")
# KEEP=1 leaves the work folder for a look.
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The files of an installed tree below PREFIX (/usr for a package).
check_layout() {
    local prefix=$1 file
    for file in include/EApi.h "$libdir/libvelmar.so.1.0.0" "$libdir/velmar/helvac.sys" \
        "$libdir/pkgconfig/velmar.pc" "$libdir/cmake/Velmar/VelmarConfig.cmake" \
        "$libdir/cmake/Velmar/VelmarConfigVersion.cmake" bin/eapi bin/mornel bin/eapi-sim-install \
        share/velmar/boards/default.json share/velmar/profiles/EAPI_SIM1.pro share/man/man1/eapi.1; do
        [ -e "$prefix/$file" ] || fail "$prefix/$file is not installed"
    done
    [ "$(readlink "$prefix/$libdir/libvelmar.so.1")" = libvelmar.so.1.0.0 ] ||
        fail "$prefix/$libdir/libvelmar.so.1 is not a link to libvelmar.so.1.0.0"
    [ "$(readlink "$prefix/$libdir/libvelmar.so")" = libvelmar.so.1 ] ||
        fail "$prefix/$libdir/libvelmar.so is not a link to libvelmar.so.1"
    readelf -d "$prefix/$libdir/libvelmar.so.1.0.0" | grep -qF 'Library soname: [libvelmar.so.1]' ||
        fail "libvelmar.so.1.0.0 does not carry the soname libvelmar.so.1"
    # Nothing installed leads back into the build tree.
    if grep -rlF "$build" "$prefix" --include='*.pc' --include='*.cmake'; then
        fail "installed files name the build tree"
    fi
    for file in "$prefix"/bin/* "$prefix/$libdir"/libvelmar.so.1.0.0 "$prefix/$libdir"/velmar/*; do
        if readelf -d "$file" | grep -E 'R(UN)?PATH' | grep -F "$build"; then
            fail "$file searches libraries in the build tree"
        fi
    done
}

# Builds the two consumers against the tree below PREFIX and runs them, and the installed
# eapi tool, on a simulated board installed from that tree. PKG_ARGS: extra pkg-config
# arguments.
check_use() {
    local prefix=$1 out=$work/$2 pkg_args=${3:-}
    mkdir -p "$out"
    export EAPI_ROOT=$out/root
    "$prefix/bin/eapi-sim-install" "$prefix/share/velmar/boards/default.json" \
        "$prefix/share/velmar/profiles/EAPI_SIM1.pro" >"$out/sim-install.log" 2>&1 ||
        fail "eapi-sim-install from $prefix: $(cat "$out/sim-install.log")"

    local pkg=(env PKG_CONFIG_LIBDIR="$prefix/$libdir/pkgconfig" PKG_CONFIG_PATH= pkg-config $pkg_args)
    # shellcheck disable=SC2046
    "$cc" -std=c11 -Wall -Wextra -Werror "$source/tests/install/consumer/consumer.c" \
        $("${pkg[@]}" --cflags --libs velmar) -Wl,-rpath,"$("${pkg[@]}" --variable=libdir velmar)" \
        -o "$out/pkg-config-consumer" || fail "the pkg-config consumer does not build"
    "$out/pkg-config-consumer" PKG1 >"$out/pkg-config.out" || fail "the pkg-config consumer failed"
    grep -qx 'manufacturer: Simulated Boards' "$out/pkg-config.out" ||
        fail "pkg-config consumer: $(cat "$out/pkg-config.out")"

    cmake -S "$source/tests/install/consumer" -B "$out/cmake" -G Ninja -DCMAKE_C_COMPILER="$cc" \
        -DCMAKE_PREFIX_PATH="$prefix" >"$out/cmake.log" 2>&1 &&
        cmake --build "$out/cmake" >>"$out/cmake.log" 2>&1 ||
        fail "the find_package consumer does not build: $(cat "$out/cmake.log")"
    grep -qxF "Velmar_DIR:PATH=$prefix/$libdir/cmake/Velmar" "$out/cmake/CMakeCache.txt" ||
        fail "find_package(Velmar) found another package: $(grep Velmar_DIR "$out/cmake/CMakeCache.txt")"
    # The second program sees what the first left in the storage area ("PKG1").
    "$out/cmake/consumer" CMK1 >"$out/cmake.out" || fail "the find_package consumer failed"
    printf 'manufacturer: Simulated Boards\nstorage held: 504B4731\n' | diff - "$out/cmake.out" ||
        fail "find_package consumer: unexpected output"

    "$prefix/bin/eapi" info >"$out/eapi.out" 2>&1 || fail "installed eapi: $(cat "$out/eapi.out")"
    grep -qF 'Simulated Boards' "$out/eapi.out" || fail "installed eapi: $(cat "$out/eapi.out")"
}

# --- cmake --install into a temporary prefix ---------------------------------------------------
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "cmake --install failed"
check_layout "$prefix"
grep -qxF "prefix=$prefix" "$prefix/$libdir/pkgconfig/velmar.pc" || fail "velmar.pc names another prefix"
check_use "$prefix" prefix

# --- the Debian packages -----------------------------------------------------------------------
cpack --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$work/cpack.log")"
runtime=$(echo "$work"/packages/velmar_*.deb)
development=$(echo "$work"/packages/velmar-dev_*.deb)
[ -f "$runtime" ] && [ -f "$development" ] || fail "packages: $(ls "$work/packages")"

# Each file in one package: the runtime has no development file, the development package no
# runtime file.
dpkg-deb -c "$runtime" >"$work/runtime.list"
dpkg-deb -c "$development" >"$work/development.list"
for file in "usr/$libdir/libvelmar.so.1.0.0" "usr/$libdir/velmar/helvac.sys" usr/bin/eapi \
    usr/share/velmar/boards/default.json; do
    grep -q " \./$file\$" "$work/runtime.list" || fail "the runtime package lacks $file"
    if grep -q " \./$file\$" "$work/development.list"; then
        fail "the development package holds $file"
    fi
done
for file in usr/include/EApi.h "usr/$libdir/libvelmar.so" "usr/$libdir/pkgconfig/velmar.pc" \
    "usr/$libdir/cmake/Velmar/VelmarTargets.cmake"; do
    grep -q " \./$file\( -> .*\)\?\$" "$work/development.list" ||
        fail "the development package lacks $file"
    if grep -q " \./$file\( -> .*\)\?\$" "$work/runtime.list"; then
        fail "the runtime package holds $file"
    fi
done
dpkg-deb -f "$development" Depends | grep -qF 'velmar (= 1.0.0)' ||
    fail "velmar-dev does not depend on its velmar"
dpkg-deb -f "$runtime" Depends | grep -q 'libc6' || fail "velmar does not depend on libc6"

tree=$work/tree
dpkg-deb -x "$runtime" "$tree"
dpkg-deb -x "$development" "$tree"
check_layout "$tree/usr"
grep -qx 'prefix=/usr' "$tree/usr/$libdir/pkgconfig/velmar.pc" || fail "the packaged velmar.pc is not for /usr"
check_use "$tree/usr" package "--define-variable=prefix=$tree/usr"
echo "installed tree and packages: layout, pkg-config and find_package consumers on a simulated board"
