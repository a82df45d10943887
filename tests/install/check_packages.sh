#!/usr/bin/env bash
# Makes the Debian packages of the build and checks them as a distribution would: each file
# in its one package, the dependencies (Qt only for Tembrol), the library's shlibs and ldconfig
# trigger and no maintainer scripts, lintian (when installed) with no error or warning left,
# an installation and a purge that leaves nothing behind (dpkg on a root of its own), and the
# unpacked tree used as a user would.
#
# usage: check_packages.sh BUILD_DIR SOURCE_DIR LIBDIR C_COMPILER [tembrol]
set -euo pipefail
build=$1
source=$2
libdir=$3
cc=$4
with_tembrol=${5:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/velmar-packages.XXXXXX")
# KEEP=1 leaves the work folder for a look.
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
# shellcheck source=tests/install/common.sh
. "$source/tests/install/common.sh"

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
cpack --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$work/cpack.log")"

packages=(libvelmar1 libvelmar-dev velmar-tools python3-velmar)
[ -z "$with_tembrol" ] || packages+=(tembrol)
declare -A deb
for package in "${packages[@]}"; do
    deb[$package]=$(echo "$work/packages/${package}_${version}_"*.deb)
    [ -f "${deb[$package]}" ] || fail "no package $package: $(ls "$work/packages")"
    dpkg-deb -c "${deb[$package]}" | sed 's/.* \.\//\//; s/ -> .*//' >"$work/$package.list"
done
[ "$(ls "$work"/packages/*.deb | wc -l)" -eq ${#packages[@]} ] ||
    fail "packages other than ${packages[*]}: $(ls "$work/packages")"

# --- each file in its one package --------------------------------------------------------------
owned_by() {
    local package=$1 file=$2 other
    grep -qxF "$file" "$work/$package.list" || fail "$package lacks $file"
    for other in "${packages[@]}"; do
        [ "$other" = "$package" ] || ! grep -qxF "$file" "$work/$other.list" ||
            fail "$other holds $file, which is $package's"
    done
}
for file in "/usr/$libdir/libvelmar.so.1.0.0" "/usr/$libdir/libvelmar.so.1" \
    "/usr/$libdir/velmar/helvac.sys" "/usr/$libdir/velmar/sarnok.sys" \
    "/usr/$libdir/velmar/HELVAC.cfg" "/usr/$libdir/velmar/TOLMAR.cfg"; do
    owned_by libvelmar1 "$file"
done
for file in /usr/include/EApi.h "/usr/$libdir/libvelmar.so" "/usr/$libdir/pkgconfig/velmar.pc" \
    "/usr/$libdir/cmake/Velmar/VelmarTargets.cmake" "/usr/$libdir/cmake/Velmar/VelmarConfig.cmake"; do
    owned_by libvelmar-dev "$file"
done
for file in /usr/bin/eapi /usr/bin/mornel /usr/bin/eapi-sim-install /usr/bin/drubek \
    /usr/bin/quendal /usr/share/velmar/boards/default.json /usr/share/velmar/profiles/EAPI_SIM1.pro \
    /usr/share/man/man1/eapi.1.gz /usr/share/man/man1/eapi-sim-install.1.gz; do
    owned_by velmar-tools "$file"
done
if [ -n "$with_tembrol" ]; then
    owned_by tembrol /usr/bin/tembrol
    owned_by tembrol /usr/share/man/man1/tembrol.1.gz
fi
for package in "${packages[@]}"; do
    owned_by "$package" "/usr/share/doc/$package/copyright"
    owned_by "$package" "/usr/share/doc/$package/changelog.gz"
done

# --- control data ------------------------------------------------------------------------------
field() { dpkg-deb -f "${deb[$1]}" "$2"; }
[[ $(field libvelmar-dev Depends) == *"libvelmar1 (= $version)"* ]] ||
    fail "libvelmar-dev: Depends: $(field libvelmar-dev Depends)"
[[ $(field velmar-tools Depends) == *"libvelmar1 (= $version)"* ]] ||
    fail "velmar-tools: Depends: $(field velmar-tools Depends)"
for package in libvelmar1 velmar-tools; do
    [[ $(field $package Depends) == *libc6* ]] || fail "$package does not depend on libc6"
    [[ $(field $package Depends) != *qt6* ]] || fail "$package pulls Qt: $(field $package Depends)"
done
if [ -n "$with_tembrol" ]; then
    [[ $(field tembrol Depends) == *libqt6widgets6* && $(field tembrol Depends) == *libvelmar1* ]] ||
        fail "tembrol: Depends: $(field tembrol Depends)"
fi
for package in "${packages[@]}"; do
    dpkg-deb -e "${deb[$package]}" "$work/control-$package"
    for script in preinst postinst prerm postrm; do
        [ ! -e "$work/control-$package/$script" ] || fail "$package has a $script script"
    done
done
# The shlibs file lets programs built on 1.0.0 run on any later 1.x.
grep -qxF "libvelmar 1 libvelmar1 (>= $version)" "$work/control-libvelmar1/shlibs" ||
    fail "libvelmar1 shlibs: $(cat "$work/control-libvelmar1/shlibs")"
grep -qxF "activate-noawait ldconfig" "$work/control-libvelmar1/triggers" ||
    fail "libvelmar1 does not trigger ldconfig"

# --- lintian -----------------------------------------------------------------------------------
if command -v lintian >/dev/null 2>&1; then
    lintian --fail-on error,warning "${deb[@]}" >"$work/lintian.log" 2>&1 ||
        fail "lintian: $(cat "$work/lintian.log")"
else
    echo "lintian is not installed: the packages were not checked by it"
fi

# --- installed and purged by dpkg, on a root of its own ----------------------------------------
# No file the packages brought stays behind, and nothing else is left (no maintainer script
# makes anything).
dpkgroot=$work/dpkg-root
mkdir -p "$dpkgroot/var/lib/dpkg/info" "$dpkgroot/var/lib/dpkg/updates"
touch "$dpkgroot/var/lib/dpkg/status"
dpkg_here=(dpkg --root="$dpkgroot" --log=/dev/null --force-not-root --force-depends
    --force-script-chrootless)
"${dpkg_here[@]}" -i "${deb[@]}" >"$work/dpkg.log" 2>&1 || fail "dpkg -i: $(cat "$work/dpkg.log")"
for package in "${packages[@]}"; do
    "${dpkg_here[@]}" -s "$package" 2>/dev/null | grep -qx 'Status: install ok installed' ||
        fail "dpkg did not install $package: $(cat "$work/dpkg.log")"
done
[ -e "$dpkgroot/usr/$libdir/libvelmar.so.1" ] || fail "dpkg did not unpack the library"
"${dpkg_here[@]}" --purge "${packages[@]}" >>"$work/dpkg.log" 2>&1 ||
    fail "dpkg --purge: $(cat "$work/dpkg.log")"
left=$(cd "$dpkgroot" && find . -mindepth 1 -not -path './var/lib/dpkg*' \
    -not -path ./var/lib -not -path ./var)
[ -z "$left" ] || fail "the purge left: $left"

# --- the unpacked tree, used as a user would ---------------------------------------------------
tree=$work/tree
for package in "${packages[@]}"; do
    dpkg-deb -x "${deb[$package]}" "$tree"
done
check_layout "$tree/usr"
grep -qx 'prefix=/usr' "$tree/usr/$libdir/pkgconfig/velmar.pc" || fail "the packaged velmar.pc is not for /usr"
# In /usr the programs need no run path: the library lies where the linker looks.
for program in "$tree"/usr/bin/*; do
    if readelf -d "$program" | grep -E 'R(UN)?PATH'; then
        fail "${program##*/} carries a run path in /usr"
    fi
done
LD_LIBRARY_PATH="$tree/usr/$libdir" check_use "$tree/usr" package "--define-variable=prefix=$tree/usr"
echo "packages ${packages[*]}: contents, dependencies, lintian, dpkg install and purge, use"
