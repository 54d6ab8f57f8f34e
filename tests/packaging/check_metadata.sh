#!/usr/bin/env bash
# Checks the desktop entry or the AppStream metadata of the sources.
#   desktop: desktop-file-validate, and a GenericName that is not the Name.
#   metainfo: appstreamcli validate --strict, offline (it cannot reach the
#     URLs here); the homepage and bug tracker those of the repository that
#     the app id names (io.github.OWNER.NAME: github.com/OWNER/name), and the
#     screenshot a file of that repository's main branch that these sources hold.
# Usage: check_metadata.sh desktop|metainfo SOURCE_DIR APP_ID
set -euo pipefail
what=$1 src=$2 id=$3
status=0
fail() { echo "check_metadata: $*" >&2; status=1; }

case $what in
desktop)
  entry=$src/assets/$id.desktop
  desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
  generic=$(sed -n 's/^GenericName=//p' "$entry") name=$(sed -n 's/^Name=//p' "$entry")
  [[ -n $generic && $generic != "$name" ]] || fail "no GenericName of its own in $entry: '$generic'"
  ;;
metainfo)
  meta=$src/packaging/$id.metainfo.xml
  # AppStream 1.0 (Debian 13) wants the <developer> element, which 0.16
  # (Debian 12) does not know yet: that one checks everything else.
  checked=$meta
  if [[ $(appstreamcli --version) == *"version: 0."* ]]; then
    checked=$(mktemp --suffix=.metainfo.xml)
    trap 'rm -f "$checked"' EXIT
    sed '/<developer[ >]/,/<\/developer>/d' "$meta" >"$checked"
  fi
  appstreamcli validate --no-net --strict --explain "$checked" || fail "appstreamcli rejects $meta"
  [[ $id =~ ^io\.github\.([A-Za-z0-9-]+)\.([A-Za-z0-9_-]+)$ ]] || fail "app id $id is not io.github.OWNER.NAME"
  home=https://github.com/${BASH_REMATCH[1],,}/${BASH_REMATCH[2],,}
  url() { sed -n "s|.*<url type=\"$1\">\\([^<]*\\)</url>.*|\\1|p" "$meta"; }
  [[ $(url homepage) == "$home" ]] || fail "homepage '$(url homepage)', want $home"
  [[ $(url bugtracker) == "$home/issues" ]] || fail "bugtracker '$(url bugtracker)', want $home/issues"
  shots=$(sed -n 's|.*<image[^>]*>\([^<]*\)</image>.*|\1|p' "$meta")
  [[ -n $shots ]] || fail "no screenshot image in $meta"
  for shot in $shots; do
    [[ $shot == "$home/raw/main/"* ]] || { fail "screenshot $shot is not in $home/raw/main/"; continue; }
    [[ -f $src/${shot#"$home/raw/main/"} ]] || fail "screenshot $shot: no ${shot#"$home/raw/main/"} here"
  done
  ;;
*) echo "usage: check_metadata.sh desktop|metainfo SOURCE_DIR APP_ID" >&2; exit 2 ;;
esac
exit $status
