#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses it as a user would: the files where they
# belong (libraries in lib/<triplet> on Debian), the programs run, a C program built with
# pkg-config (PKG_CONFIG_PATH as the README says) and one with find_package(Velmar), both run
# on a simulated board that the installed eapi-sim-install put into a fresh system root.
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
# shellcheck source=tests/install/common.sh
. "$source/tests/install/common.sh"

check_libdir
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "cmake --install failed"
check_layout "$prefix"
grep -qxF "prefix=$prefix" "$prefix/$libdir/pkgconfig/velmar.pc" || fail "velmar.pc names another prefix"
[ "$(PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" pkg-config --variable=libdir velmar)" = "$prefix/$libdir" ] ||
    fail "pkg-config does not find velmar.pc in $prefix/$libdir/pkgconfig"
# Outside the linker's own folders the programs find the library of their prefix.
for program in eapi mornel eapi-sim-install; do
    readelf -d "$prefix/bin/$program" | grep -qF "\$ORIGIN/../$libdir" ||
        fail "$program does not find the library of its prefix"
done
check_use "$prefix" prefix
echo "installed tree: layout in $libdir, pkg-config and find_package consumers on a simulated board"
