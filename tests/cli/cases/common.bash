# Helpers the cases share (sourced; not a case itself).

# A small tree: a Unicode file and folder name, an empty folder, fixed times.
make_tree() {
  mkdir -p src/sub/empty "src/ünï"
  printf 'hello\n' >src/a.txt
  printf 'second file\n' >src/sub/b.txt
  printf '日本\n' >"src/ünï/日本語.txt"
  printf 'log\n' >src/run.log
  touch -d '2020-01-02 03:04:06' src/a.txt src/sub/b.txt "src/ünï/日本語.txt" src/run.log \
    src/sub/empty src/sub "src/ünï" src
}

# The archive x.tul of that tree, made quietly.
make_archive() {
  make_tree
  "$TUL" a -q x.tul src
}

# The archive $1 of host.txt followed by service blocks, laid out by hand: an "ACL" block with
# the bytes of the hex text $2 ("-" for none), then an "STM" block per further argument, named
# by it and holding "data of NAME".
make_service_archive() {
  python3 "$SOURCE_ROOT/tests/wine/make_service_archive.py" "$@"
}

# Changes the first byte of the first place where the text $2 stands in the file $1.
damage_text() {
  local offset
  offset=$(grep -abo "$2" "$1" | head -n 1 | cut -d: -f1)
  printf '#' | dd of="$1" bs=1 seek="$offset" conv=notrunc status=none
}
