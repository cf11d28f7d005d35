#!/usr/bin/env bash
# The counters of the languages after the first four, on real code from Debian's packages: each
# language's totals beside cloc's on exactly the same files, and its count speed per megabyte beside
# JavaScript's (the .js files of the count benchmark's npm packages): the counter's own, in memory
# (the goal), and that of `quillmark count` as a whole. Prints the figures and PASS/FAIL per
# language; exits non-zero only when something broke.
#   RUNS=N  timed runs per language (default 5); the corpora are built once and reused.
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-5}
QMK=build/bench/cli/quillmark
extra=(cloc hyperfine unzip)
command -v npm >/dev/null || extra+=(npm)
command -v python3 >/dev/null || extra+=(python3)
bash bench/prepare.sh "${extra[@]}"

source bench/corpus.sh # the JavaScript to compare with
LANGUAGES=$WORK/languages
DEBS=$WORK/debs
DATA=$WORK/data # empty data folder: default extension lists, whatever the user's settings say
mkdir -p "$DATA"
# Packages of real code, several per language where one alone is small.
PACKAGES=(openjdk-17-source linux-libc-dev libstdc++-12-dev gtk-sharp3-examples swig4.0-examples
  libnunit-doc bwbasic python-ply-doc dokuwiki perl-modules-5.36 libruby3.1 fpc-source-3.2.2
  gnucobol3 gnucobol4 emacs-el cmucl-source)

# take NAME SRC EXT...: the files of SRC with those extensions, into the language's folder.
take() {
  local dest=$LANGUAGES/$1 src=$2
  shift 2
  local tests=(-false)
  for e in "$@"; do tests+=(-o -name "*.$e"); done
  copy_tree "$src" "$dest/$(basename "$src")" "${tests[@]}"
}

stamp="$(apt-cache policy "${PACKAGES[@]}" | grep -E '^\S|Candidate' | tr -s ' ' | tr '\n' ' ')"
if [ "$(cat "$LANGUAGES.stamp" 2>/dev/null)" != "$stamp" ]; then
  echo "Building the language corpora in $LANGUAGES"
  rm -rf "$LANGUAGES" "$DEBS" "$LANGUAGES.stamp"
  mkdir -p "$DEBS/x" "$LANGUAGES"
  (cd "$DEBS" && apt-get download "${PACKAGES[@]}" >/dev/null 2>&1)
  for deb in "$DEBS"/*.deb; do dpkg-deb -x "$deb" "$DEBS/x"; done
  x=$DEBS/x/usr
  mkdir -p "$DEBS/jdk"
  unzip -q "$x/lib/jvm/openjdk-17/lib/src.zip" 'java.base/java/*' -d "$DEBS/jdk"
  take Java "$DEBS/jdk/java.base" java
  take C_C++ "$x/include/linux" h
  take C_C++ "$x/include/c++/12" h
  take C# "$x/share" cs
  take VB "$x/share" vb bas
  take PHP "$x/share/dokuwiki" php phtml
  take Perl "$x/share/perl" pl pm t
  take Ruby "$x/lib/ruby" rb rake
  take Delphi "$x/share/fpcsrc/3.2.2/rtl" pas pp dpr dpk lpr
  take Delphi "$x/share/fpcsrc/3.2.2/packages/fcl-base" pas pp dpr dpk lpr
  take COBOL "$x" cob cbl cpy
  take Lisp "$x/share/common-lisp" lisp lsp
  (cd "$x/share/emacs" && find . -name '*.el.gz' -print0) | while IFS= read -r -d '' f; do
    mkdir -p "$LANGUAGES/Lisp/emacs/$(dirname "$f")"
    gunzip -c "$x/share/emacs/$f" >"$LANGUAGES/Lisp/emacs/${f%.gz}"
  done
  copy_tree "$CORPUS/npm" "$LANGUAGES/JavaScript" -name '*.js'
  echo "$stamp" >"$LANGUAGES.stamp"
fi
# Work trees of their own, so that the ignore rules of the folders around them do not apply.
[ -e "$LANGUAGES/.git" ] || git init -q "$LANGUAGES"

# The counters' own speed: the files in memory, counted again and again.
for dir in "$LANGUAGES"/*/; do
  name=$(basename "$dir")
  find "$dir" -type f -print0 >"$WORK/languages-$name.lst"
  taskset -c 0 build/bench/bench/qmk_count_bench --rate "$DATA" "$WORK/languages-$name.lst" >"$WORK/languages-$name.rate"
done

# The speed of `quillmark count`, for a small corpus on copies of it, so that the start of the
# program weighs little.
SPEED=$WORK/languages-speed
rm -rf "$SPEED"
for dir in "$LANGUAGES"/*/; do
  name=$(basename "$dir")
  bytes=$(find "$dir" -type f -printf '%s\n' | awk '{s += $1} END {print s}')
  copies=$(((8000000 + bytes - 1) / bytes))
  for ((i = 0; i < copies; i++)); do mkdir -p "$SPEED/$name" && cp -r "$dir" "$SPEED/$name/$i"; done
done
git init -q "$SPEED"

echo "Timing: best of $RUNS runs on one core"
runs=()
for dir in "$SPEED"/*/; do
  runs+=(-n "$(basename "$dir")" "taskset -c 0 $QMK --data-folder $DATA count --json $dir")
done
hyperfine -N --style none --warmup 1 --runs "$RUNS" --export-json "$WORK/languages-times.json" "${runs[@]}" >/dev/null

for dir in "$LANGUAGES"/*/; do
  name=$(basename "$dir")
  [ "$name" = JavaScript ] && continue
  "$QMK" --data-folder "$DATA" count --json "$dir" >"$WORK/languages-$name.json"
  # cloc's languages by the extensions this program gives them; each file counted even if equal to another.
  force=()
  case $name in
  Java) force=(Java:java) ;;
  C_C++) force=(C++:h) ;;
  C#) force=(C#:cs) ;;
  VB) force=("Visual Basic .NET:vb" "Visual Basic:bas") ;;
  PHP) force=(PHP:php PHP:phtml) ;;
  Perl) force=(Perl:pl Perl:pm Perl:t) ;;
  Ruby) force=(Ruby:rb Ruby:rake) ;;
  Delphi) force=(Pascal:pas Pascal:pp) ;;
  COBOL) force=(COBOL:cob COBOL:cbl COBOL:cpy) ;;
  Lisp) force=(Lisp:lisp Lisp:lsp Lisp:el) ;;
  esac
  args=()
  for f in "${force[@]}"; do args+=("--force-lang=${f%%:*},${f##*:}"); done
  cloc --quiet --skip-uniqueness --by-file --json "${args[@]}" "$dir" >"$WORK/languages-$name.cloc.json"
done

python3 bench/languages_report.py "$WORK" "$SPEED"
