#!/bin/sh
# Shows that a spreadsheet program opens the workbooks of the Excel export: converts each .xls
# file given with LibreOffice headless to CSV and prints it. Builds nothing; not run by CI.
#
#   tests/tools/xls_libreoffice_check.sh report.xls compare.xls ...
#
# SOFFICE names the LibreOffice program when it is not "soffice" on PATH. Exits 1 when a file
# cannot be converted, 2 on wrong use.

set -u

if [ $# -eq 0 ]; then
    echo "usage: $0 FILE.xls..." >&2
    exit 2
fi
SOFFICE=${SOFFICE:-soffice}
if ! command -v "$SOFFICE" >/dev/null 2>&1; then
    echo "$0: $SOFFICE not found; install LibreOffice Calc or set SOFFICE" >&2
    exit 2
fi

WORK=$(mktemp -d) || exit 2
trap 'rm -rf "$WORK"' EXIT INT TERM
# A profile of its own, so a LibreOffice the user has open does not take the job over and no
# first-start dialog waits for an answer.
PROFILE="file://$WORK/profile"

status=0
index=0
for file in "$@"; do
    index=$((index + 1))
    if [ ! -f "$file" ]; then
        echo "$file: no such file" >&2
        status=1
        continue
    fi
    # A folder per file: two files of the same name from different folders do not collide.
    out="$WORK/$index"
    mkdir "$out"
    name=$(basename "$file")
    csv="$out/${name%.*}.csv"
    # CSV filter options: comma separated, double quotes, UTF-8 (76), first line 1.
    "$SOFFICE" -env:UserInstallation="$PROFILE" --headless --norestore \
        --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' --outdir "$out" "$file" \
        >"$out/log" 2>&1
    result=$?
    # soffice also exits 0 when it could not load the file; the missing CSV tells then.
    if [ $result -ne 0 ] || [ ! -f "$csv" ]; then
        echo "$file: LibreOffice could not convert it (exit code $result)" >&2
        cat "$out/log" >&2
        status=1
        continue
    fi
    echo "== $file"
    cat "$csv"
    echo
done
exit $status
