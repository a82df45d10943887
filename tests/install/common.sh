# What the installed-tree and the package checks share: sourced by check_install.sh and
# check_packages.sh, with build, source, libdir, cc and work set.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The library folder of an installed tree: lib/<triplet> on a multiarch Debian system, as
# the README tells users to point PKG_CONFIG_PATH at; whatever the build chose elsewhere.
check_libdir() {
    local multiarch
    multiarch=$("$cc" -print-multiarch 2>/dev/null || true)
    if [ -f /etc/debian_version ] && [ -n "$multiarch" ] && [ "$libdir" != "lib/$multiarch" ]; then
        fail "libraries are installed to $libdir, not lib/$multiarch"
    fi
}

# The files of an installed tree below PREFIX (/usr for a package). TEMBROL=1: Tembrol too.
check_layout() {
    local prefix=$1 file
    for file in include/EApi.h "$libdir/libvelmar.so.1.0.0" "$libdir/velmar/helvac.sys" \
        "$libdir/velmar/sarnok.sys" "$libdir/velmar/HELVAC.cfg" "$libdir/velmar/TOLMAR.cfg" \
        "$libdir/pkgconfig/velmar.pc" "$libdir/cmake/Velmar/VelmarConfig.cmake" \
        "$libdir/cmake/Velmar/VelmarConfigVersion.cmake" bin/eapi bin/mornel bin/eapi-sim-install \
        bin/drubek bin/quendal share/velmar/boards/default.json share/velmar/profiles/EAPI_SIM1.pro \
        share/velmar/profiles/sio-it87.pro/EAPI_IT87.pro share/man/man1/eapi.1.gz \
        share/man/man1/eapi-sim-install.1.gz; do
        [ -e "$prefix/$file" ] || fail "$prefix/$file is not installed"
    done
    [ "$(readlink "$prefix/$libdir/libvelmar.so.1")" = libvelmar.so.1.0.0 ] ||
        fail "$prefix/$libdir/libvelmar.so.1 is not a link to libvelmar.so.1.0.0"
    [ "$(readlink "$prefix/$libdir/libvelmar.so")" = libvelmar.so.1 ] ||
        fail "$prefix/$libdir/libvelmar.so is not a link to libvelmar.so.1"
    readelf -d "$prefix/$libdir/libvelmar.so.1.0.0" | grep -qF 'Library soname: [libvelmar.so.1]' ||
        fail "libvelmar.so.1.0.0 does not carry the soname libvelmar.so.1"
    # Every installed program has a manual page.
    for file in "$prefix"/bin/*; do
        [ -e "$prefix/share/man/man1/${file##*/}.1.gz" ] || fail "${file##*/} has no manual page"
    done
    # Nothing installed leads back into the build tree.
    if grep -rlF "$build" "$prefix" --include='*.pc' --include='*.cmake'; then
        fail "installed files name the build tree"
    fi
    for file in "$prefix"/bin/* "$prefix/$libdir"/libvelmar.so.1.0.0 "$prefix/$libdir"/velmar/*.sys; do
        if readelf -d "$file" | grep -E 'R(UN)?PATH' | grep -F "$build"; then
            fail "$file searches libraries in the build tree"
        fi
    done
}

# Builds the two consumers against the tree below PREFIX and runs them, and the installed
# eapi tool, on a simulated board installed from that tree into a root that does not exist
# yet. PKG_ARGS: extra pkg-config arguments.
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
