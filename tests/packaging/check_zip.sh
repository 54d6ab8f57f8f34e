#!/usr/bin/env bash
# Packs the Windows zip (target smaylokhod_zip of the Windows build) and
# checks it: one folder holding the exe, README.txt, LICENSE.txt and the
# notices of what the exe links in; README.txt carries the sentence the IJG's
# licence asks of a program that ships its code, and each notice the terms
# it must; no entry carries a Unix extra field (0x7875, the builder's uid
# and gid).
# Usage: check_zip.sh WIN32_BUILD_DIR WORK_DIR
set -euo pipefail
win=$1 work=$2

rm -rf "$work"
mkdir -p "$work"
if ! cmake --build "$win" --target smaylokhod_zip >"$work/build.log" 2>&1; then
  cat "$work/build.log"
  exit 1
fi
zips=("$win"/smaylokhod-*-win32.zip)
[[ ${#zips[@]} -eq 1 && -f ${zips[0]} ]] || { echo "check_zip: want one zip in $win, got: ${zips[*]}" >&2; exit 1; }
zip=${zips[0]}
top=${zip##*/}
top=${top%.zip}

status=0
fail() { echo "check_zip: $*" >&2; status=1; }

want=$(printf "$top/%s\n" LICENSE.txt LICENSES/gcc-runtime.txt LICENSES/libjpeg-turbo-README.ijg.txt \
         LICENSES/libjpeg-turbo.txt LICENSES/mingw-w64-runtime.txt README.txt smaylokhod.exe)
got=$(cmake -E tar tf "$zip" | LC_ALL=C sort)
[[ $got == "$want" ]] || fail "the zip holds (> unexpected, < missing):"$'\n'"$(diff <(echo "$want") <(echo "$got"))"

(cd "$work" && cmake -E tar xf "$zip")
# has FILE TEXT: FILE of the zip's folder holds TEXT, whatever the line ends.
has() {
  tr -d '\r' <"$work/$top/$1" | tr -s ' \n' '  ' | grep -qiF -- "$2" || fail "$1 lacks '$2'"
}
has README.txt "This software is based in part on the work of the Independent JPEG Group."
has README.txt "LICENSES"
has LICENSES/libjpeg-turbo.txt "The Modified (3-clause) BSD License"
has LICENSES/libjpeg-turbo.txt "Redistributions in binary form must reproduce the above copyright notice"
has LICENSES/libjpeg-turbo-README.ijg.txt "this software is based in part on the work of the Independent JPEG Group"
has LICENSES/mingw-w64-runtime.txt "License: ZPL-2.1"
has LICENSES/gcc-runtime.txt "GCC RUNTIME LIBRARY EXCEPTION"
# Windows line ends throughout the texts.
for f in "$work/$top"/*.txt "$work/$top"/LICENSES/*.txt; do
  ! grep -q $'[^\r]$' "$f" || fail "${f#"$work/"} has lines that end without CR"
done

# The local headers' extra fields: Info-ZIP's Unix field 0x7875 is "ux" then
# its length; -X leaves it out, and with it the builder's uid and gid.
! od -An -v -tx1 "$zip" | tr -s ' \n' '  ' | grep -q ' 75 78 0b 00 ' || fail "an entry records a uid/gid (extra field 0x7875)"
exit $status
