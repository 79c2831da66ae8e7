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
