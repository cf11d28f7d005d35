# Sourced by the benchmarks after bench/prepare.sh: the corpus of real files (the Python standard
# library and a few npm packages) in $CORPUS, built once and reused while the versions stay the
# same. Needs npm and python3.
WORK=bench/out
CORPUS=$WORK/corpus
# Exact versions, dependencies included, so that every machine counts the same files. Chosen for
# many files: plenty of small modules, some large bundles, CSS themes and HTML templates.
NPM_PACKAGES=(
  lodash@4.17.21 bootstrap@5.3.3 highlight.js@11.9.0 mathjax@2.7.9 date-fns@2.30.0 rxjs@7.8.1
  core-js@3.37.1 dojo@1.17.3 dijit@1.17.3 ace-builds@1.32.6 monaco-editor@0.45.0 echarts@5.5.0
  three@0.160.0 @mui/icons-material@5.15.20
  @babel/runtime@7.24.7 regenerator-runtime@0.14.1 tslib@2.3.0 zrender@5.5.0
)

# copy_tree SRC DEST FIND-TESTS...: copies the regular files that pass the tests, keeping the tree.
# Hidden entries and links are left out, so the corpus holds exactly what quillmark counts.
copy_tree() {
  local src=$1 dest=$2
  shift 2
  mkdir -p "$dest"
  (cd "$src" && find . -path '*/.*' -prune -o -type f \( "$@" \) -print0 | tar --null -T - -cf -) |
    tar -xf - -C "$dest"
}

stdlib=$(python3 -c 'import sysconfig; print(sysconfig.get_path("stdlib"))')
stamp="python $(python3 -c 'import platform; print(platform.python_version())'); ${NPM_PACKAGES[*]}"
if [ "$(cat "$WORK/corpus.stamp" 2>/dev/null)" != "$stamp" ]; then
  echo "Building the corpus in $CORPUS"
  rm -rf "$CORPUS" "$WORK/npm" "$WORK/corpus.stamp"
  npm install --prefix "$WORK/npm" --no-save --ignore-scripts --no-audit --no-fund \
    --legacy-peer-deps "${NPM_PACKAGES[@]}" >/dev/null
  copy_tree "$stdlib" "$CORPUS/python" -name '*.py' -not -path './site-packages/*' \
    -not -path './dist-packages/*'
  copy_tree "$WORK/npm/node_modules" "$CORPUS/npm" -iname '*.py' -o -iname '*.js' -o \
    -iname '*.css' -o -iname '*.htm' -o -iname '*.html' -o -iname '*.shtml'
  echo "$stamp" >"$WORK/corpus.stamp"
fi
# A work tree of its own, so that the ignore rules of the folders around it (this project's own
# ignore bench/out/) do not apply to it.
[ -e "$CORPUS/.git" ] || git init -q "$CORPUS"
