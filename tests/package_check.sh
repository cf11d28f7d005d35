#!/usr/bin/env bash
# The Debian package as a user gets it: made by scripts/package.sh, unpacked into a scratch folder,
# its desktop entry and software-centre description checked by their validators, its files where
# a desktop looks for them, and its command line counting a small tree and making a user's data
# folder on first use without an Install.ini.
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(bash scripts/package.sh "${1:-build/package}" | tail -n 1)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
dpkg-deb -x "$deb" "$root"
fail() { echo "package: $*" >&2; exit 1; }

depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6core6 libqt6widgets6 libqt6charts6 libsqlcipher0 libgit2 libpq5; do
  [[ $depends == *"$library"* ]] || fail "Depends does not name $library: $depends"
done
[[ $(dpkg-deb -f "$deb" Package) == quillmark ]] || fail "not named quillmark"
[[ -n $(dpkg-deb -f "$deb" Description) && -n $(dpkg-deb -f "$deb" Maintainer) ]] || fail "no description or maintainer"

desktop-file-validate "$root/usr/share/applications/quillmarkpro.desktop"
grep -qx 'Exec=/opt/quillmark/QuillmarkPro' "$root/usr/share/applications/quillmarkpro.desktop" ||
  fail "the desktop entry does not start the installed program"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml

[[ $(readlink "$root/usr/bin/quillmark") == /opt/quillmark/quillmark ]] || fail "no /usr/bin/quillmark link"
[[ $(readlink "$root/usr/bin/quillmark-pro") == /opt/quillmark/QuillmarkPro ]] || fail "no /usr/bin/quillmark-pro link"
for file in opt/quillmark/QuillmarkPro opt/quillmark/quillmark opt/quillmark/Vaultprep opt/quillmark/Bramlet \
  opt/quillmark/QMK.dll opt/quillmark/pythonscreenshot.htm opt/quillmark/help/main-code-line-report.png \
  usr/share/man/man1/quillmark.1 usr/share/man/man1/quillmark-pro.1 \
  usr/share/bash-completion/completions/quillmark usr/share/icons/hicolor/scalable/apps/quillmarkpro.svg \
  usr/share/icons/hicolor/48x48/apps/quillmarkpro.png usr/share/icons/hicolor/128x128/apps/quillmarkpro.png \
  usr/share/icons/hicolor/256x256/apps/quillmarkpro.png; do
  [[ -s $root/$file ]] || fail "missing $file"
done
[[ ! -e $root/opt/quillmark/Install.ini ]] || fail "an Install.ini would send every user to one data folder"
bash -n "$root/usr/share/bash-completion/completions/quillmark"

# The unpacked command line, as a user without a data folder starts it.
export XDG_DATA_HOME=$scratch/xdg
quillmark=$root/opt/quillmark/quillmark
mkdir -p "$scratch/tree/lib"
printf 'x = 1\n# note\n\n' >"$scratch/tree/a.py"
printf 'var y; // note\n' >"$scratch/tree/lib/b.js"
counted=$("$quillmark" count --json "$scratch/tree")
[[ $counted == *'"FileNumber": 2, "NominalLines": 4'* ]] || fail "count gave: $counted"
"$quillmark" project new Tree "$scratch/tree" >/dev/null
"$quillmark" recount --name v1 >/dev/null
[[ -s $XDG_DATA_HOME/Morvane/QMKPy/QMK.mdb ]] || fail "no database in the user's data folder"
echo "package checked: $deb"
