#!/usr/bin/env bash
# The installed tree, as `cmake --install` lays it out under a prefix.
#
#   install_test.sh prefix     BUILD PREFIX                   install into PREFIX (a fresh one)
#   install_test.sh layout     BUILD PREFIX SOURCE            what is there, and nothing that points back
#   install_test.sh run        PREFIX TREE_PSSE SOURCE WORK   the installed psse and module from /
#   install_test.sh man        PREFIX                         every page renders
#   install_test.sh completion PREFIX WORK                    the completion completes
#   install_test.sh desktop    PREFIX                         the menu entry validates
#
# PSSE_PYTHON_DIR: the installed Python package (PREFIX/lib/python3/dist-packages/psse).
# Status 77: a tool this check needs is missing, or there is nothing to check.
set -uo pipefail

fail() {
  echo "FAIL: $*" >&2
  failed=1
}
skip() {
  echo "SKIP: $*"
  exit 77
}
failed=0
what=$1
shift

# psse's commands, from the "Subcommands:" list of its help.
commands_of() {
  "$1" --help | awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 } on && !/^ / { on = 0 }'
}

# A clean environment from /, as a user's shell that knows nothing of the build.
clean() {
  (cd / && env -i PATH=/usr/bin:/bin HOME="$home" LANG=C.UTF-8 "$@")
}

case $what in
  prefix)
    build=$1 prefix=$2
    rm -rf "$prefix"
    cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 ||
      { cat "$prefix.log" >&2; fail "cmake --install $build --prefix $prefix"; }
    ;;

  layout)
    build=$1 prefix=$2 source=$3
    site=${PSSE_PYTHON_DIR:-$prefix/lib/python3/dist-packages/psse}
    for f in bin/psse \
      share/psse/examples/basin/auv.txt share/psse/examples/basin/controller.txt \
      share/psse/examples/basin/observer.txt share/psse/examples/python/sweep_q.py \
      share/doc/psse/README.md share/doc/psse/docs/trace.md share/doc/psse/docs/window.png; do
      [ -f "$prefix/$f" ] || fail "$f is not installed"
    done
    [ -x "$prefix/bin/psse" ] || fail "bin/psse is not executable"
    if [ -d "$build/python/psse" ]; then
      ls "$site"/_psse.*.so >/dev/null 2>&1 || fail "the _psse extension is not in $site"
      # Every .py of the package's sources, and no other.
      diff <(cd "$source/python/psse" && find . -name '*.py' | sort) \
        <(cd "$site" && find . -name '*.py' | sort) || fail "the installed .py files are not the sources'"
    fi
    [ -z "$(find "$prefix" -name __pycache__ -o -name '*.pyc')" ] || fail "byte-compiled files installed"
    [ -z "$(find "$prefix" -type d -empty)" ] || fail "empty folders installed: $(find "$prefix" -type d -empty)"
    [ ! -e "$prefix/share/doc/psse/docs/man" ] || fail "the man pages' sources installed as documents"
    if [ -f "$source/CHANGELOG.md" ]; then
      cmp -s "$source/CHANGELOG.md" "$prefix/share/doc/psse/CHANGELOG.md" || fail "CHANGELOG.md not installed"
    fi
    # Nothing found through the build or source tree: no run path in the
    # binaries, and no text file naming either folder.
    if command -v readelf >/dev/null; then
      for elf in "$prefix/bin/psse" "$site"/_psse.*.so; do
        readelf -d "$elf" | grep -Eq 'R(UN)?PATH' && fail "$elf has a run path: $(readelf -d "$elf" | grep -E 'R(UN)?PATH')"
      done
    fi
    grep -rlIF -e "$(cd "$build" && pwd -P)" -e "$(cd "$source" && pwd -P)" "$prefix" &&
      fail "installed text files name the build or source folder"
    ;;

  run)
    prefix=$1 tree_psse=$2 source=$3 work=$4
    rm -rf "$work" && mkdir -p "$work/home" || exit 1
    home=$work/home
    # The installed program on the installed scenario, the tree's on the
    # source one: the same bytes.
    clean "$prefix/bin/psse" run --dir "$prefix/share/psse/examples/basin" --out "$work/installed" \
      --trace "$work/installed/trace.csv" --no-draw >/dev/null || fail "the installed psse run ended with status $?"
    clean "$tree_psse" run --dir "$source/examples/basin" --out "$work/tree" \
      --trace "$work/tree/trace.csv" --no-draw >/dev/null || fail "the tree's psse run ended with status $?"
    for f in info.txt trace.csv; do
      cmp "$work/installed/$f" "$work/tree/$f" || fail "$f differs between the installed psse and the tree's"
    done
    # The installed module from the installed folder, on the installed scenario.
    site=$(dirname "${PSSE_PYTHON_DIR:-$prefix/lib/python3/dist-packages/psse}")
    if [ -d "$site/psse" ]; then
      clean PYTHONPATH="$site" PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -c "
import sys, psse
assert psse.__file__ == sys.argv[1] + '/psse/__init__.py', psse.__file__
r = psse.run(sys.argv[2])
assert (r.steps, r.waypoints_reached) == (1168, 4), (r.steps, r.waypoints_reached)
" "$site" "$prefix/share/psse/examples/basin" || fail "the installed module does not import or run"
    fi
    ;;

  man)
    prefix=$1
    command -v man >/dev/null || skip "man is missing (Debian package man-db)"
    pages=(psse)
    while read -r c; do pages+=("psse-$c"); done < <(commands_of "$prefix/bin/psse")
    for page in "${pages[@]}"; do
      file=$prefix/share/man/man1/$page.1
      [ -f "$file" ] || { fail "no page $page.1 for a command psse --help lists"; continue; }
      text=$(MANWIDTH=80 man -l "$file" 2>/dev/null) || fail "man -l $page.1 ended with status $?"
      title=${page^^}
      [[ $text == "$title(1)"* ]] || fail "$page.1 does not begin with its title $title(1)"
      grep -q "^NAME" <<<"$text" && grep -Eq "^ *$page +- " <<<"$text" || fail "$page.1 has no NAME naming $page"
      for section in SYNOPSIS OPTIONS "EXIT STATUS" FILES "SEE ALSO"; do
        grep -q "^$section\$" <<<"$text" || fail "$page.1 has no $section section"
      done
      if [ "$page" != psse ]; then
        grep -q "^ *psse ${page#psse-} \[OPTIONS\]" <<<"$text" || fail "$page.1: the synopsis is not that of psse ${page#psse-}"
      fi
      warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
      [ -z "$warnings" ] || fail "$page.1 has roff warnings: $warnings"
    done
    # The main page lists every command's page.
    text=$(MANWIDTH=200 man -l "$prefix/share/man/man1/psse.1" 2>/dev/null)
    for page in "${pages[@]:1}"; do
      grep -q "$page(1)" <<<"$text" || fail "psse.1 does not name $page(1)"
    done
    ;;

  completion)
    prefix=$1 work=$2
    command -v bash >/dev/null || skip "bash is missing"
    rm -rf "$work" && mkdir -p "$work/folder/sub" "$work/folder/subway" || exit 1
    : >"$work/folder/file.txt"
    : >"$work/folder/sub.txt"
    d=$work/folder
    # Each case: the words typed, the word completed last, and the completions
    # expected, sorted, separated by spaces (an empty one: nothing offered).
    cases=(
      "psse ru|run"
      "psse camp|campaign"
      "psse run --max|--max-steps"
      "psse run --no|--no-draw"
      "psse --th|--threads"
      "psse --dir $d run --tr|--trace"
      "psse --dir = $d run --pn|--png"
      "psse campaign mer|merge"
      "psse campaign merge --o|--out"
      "psse --dir $d/|$d/sub $d/subway"
      "psse campaign --dir $d/su|$d/sub $d/subway"
      "psse run --out $d/s|$d/sub $d/subway"
      "psse --dir = $d/su|$d/sub $d/subway"
      "psse run --trace $d/f|$d/file.txt"
      "psse run --trace $d/su|$d/sub $d/sub.txt $d/subway"
      "psse estimate --readings $d/fi|$d/file.txt"
      "psse figures $d/fi|$d/file.txt"
      "psse run --figure-format p|pdf png"
      "psse run --seed |"
      "psse run --xyz|"
    )
    out=$(bash --norc --noprofile -c '
      source "$1" || exit 1
      shift
      declared=$(complete -p psse) || exit 1
      function=$(sed -n "s/.*-F \([^ ]*\).*/\1/p" <<<"$declared")
      for c in "$@"; do
        read -r -a COMP_WORDS <<<"${c%%|*}"
        [[ ${c%%|*} == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE=${c%%|*}
        COMP_POINT=${#COMP_LINE}
        COMPREPLY=()
        "$function" psse "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        got=$(printf "%s\n" "${COMPREPLY[@]}" | sort | xargs)
        [ "$got" = "${c#*|}" ] || echo "\"${c%%|*}\" completes to \"$got\", not \"${c#*|}\""
      done
    ' bash "$prefix/share/bash-completion/completions/psse" "${cases[@]}" 2>&1)
    status=$?
    [ $status -eq 0 ] || fail "the completion does not load (status $status): $out"
    [ -z "$out" ] || fail "$out"
    ;;

  desktop)
    prefix=$1
    entry=$prefix/share/applications/psse.desktop
    [ -f "$entry" ] || skip "no menu entry installed (packaging/psse.desktop was not there at configure time)"
    command -v desktop-file-validate >/dev/null || skip "desktop-file-validate is missing (Debian package desktop-file-utils)"
    desktop-file-validate "$entry" || fail "$entry does not validate"
    icon=$(sed -n 's/^Icon=//p' "$entry")
    if [ -n "$icon" ] && [[ $icon != /* ]]; then
      [ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the entry's icon $icon is not installed"
    fi
    ;;

  *)
    echo "install_test.sh: no check named $what" >&2
    exit 2
    ;;
esac
exit $failed
