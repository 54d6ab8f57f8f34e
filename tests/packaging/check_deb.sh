#!/usr/bin/env bash
# Builds the .deb with CPack and checks it: its control fields, its name, its
# version against changelog.Debian and the AppStream release, its
# dependencies, homepage and copyright notices, its files against the install
# list, and lintian, which must report no error (E:).
# Usage: check_deb.sh BUILD_DIR OUT_DIR FILE_LIST SOURCE_DIR
set -euo pipefail
build=$1 out=$2 list=$3 src=$4

rm -rf "$out"
mkdir -p "$out"
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  exit 1
fi
debs=("$out"/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "check_deb: want one .deb in $out, got: ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}

status=0
fail() { echo "check_deb: $*" >&2; status=1; }
field() { dpkg-deb -f "$deb" "$1"; }

version=$(dpkg-parsechangelog -l "$src/packaging/changelog.Debian" -S Version)
[[ $(field Package) == smaylokhod ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version $(field Version), but changelog.Debian says $version"
grep -q "<release version=\"${version%-*}\"" "$src/packaging/"*.metainfo.xml ||
  fail "the AppStream metadata has no release ${version%-*}"
[[ $(field Section) == games ]] || fail "Section is '$(field Section)'"
[[ -n $(field Maintainer) && -n $(field Description) ]] || fail "no Maintainer or Description"
# shlibdeps found the libraries the program links against, and the ones it
# loads are named by hand; no font library: the program carries the metrics
# of the one font it needs, and no PNG library: its icon is converted when it
# is built.
depends=$(field Depends | tr ',' '\n' | awk '{ print $1 }')
for lib in libc6 libx11-6 libjpeg62-turbo libwayland-client0 libwayland-cursor0 libxkbcommon0 libdecor-0-0; do
  grep -qx "$lib" <<<"$depends" || fail "Depends lacks $lib: $(field Depends)"
done
# Nor libdecor's plugin, which pulls in cairo, pango and dbus: a Recommends.
for lib in libfontconfig1 libfreetype6 libpng16-16 zlib1g libdecor-0-plugin-1-cairo libdecor-0-plugin-1; do
  ! grep -qx "$lib" <<<"$depends" || fail "Depends names $lib: $(field Depends)"
done
[[ $(field Recommends) == "libdecor-0-plugin-1-cairo | libdecor-0-plugin-1" ]] ||
  fail "Recommends is '$(field Recommends)'"
home=$(sed -n 's|.*<url type="homepage">\([^<]*\)</url>.*|\1|p' "$src/packaging/"*.metainfo.xml)
[[ -n $home && $(field Homepage) == "$home" ]] || fail "Homepage is '$(field Homepage)', the metadata's '$home'"

# The copyright names what the program links in: GCC's C++ runtime (it is
# linked statically) and the Wayland protocol code, with their licences.
copyright=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/smaylokhod/copyright)
for want in "libstdc++" "libgcc" "License: GPL-3+ with GCC-exception-3.1" "GCC RUNTIME LIBRARY EXCEPTION" \
            "wayland.xml" "xdg-shell" "License: Expat"; do
  grep -qF -- "$want" <<<"$copyright" || fail "the copyright file lacks '$want'"
done
want_name=smaylokhod_${version}_$(dpkg --print-architecture).deb
[[ $(basename "$deb") == "$want_name" ]] || fail "file name $(basename "$deb"), want $want_name"

files=$(dpkg-deb -c "$deb" | awk '$1 ~ /^-/ { sub(/^\.\//, "", $6); print $6 }' | sort)
listed=$({ grep . "$list" | sed 's|^|usr/|'; echo usr/share/doc/smaylokhod/changelog.Debian.gz; } | sort)
diff <(echo "$listed") <(echo "$files") >"$out/files.diff" || { fail "files differ (< listed, > in the .deb):"; cat "$out/files.diff"; }

# lintian exits 1 for tags it counts as failures and 2 when it cannot run.
rc=0
lintian --no-tag-display-limit "$deb" >"$out/lintian.txt" 2>"$out/lintian.err" || rc=$?
cat "$out/lintian.txt"
((rc < 2)) || { cat "$out/lintian.err"; fail "lintian did not run (exit $rc)"; }
! grep -q '^E:' "$out/lintian.txt" || fail "lintian reports errors"
exit $status
