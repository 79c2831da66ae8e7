# exit: 0
# Volume sets made by tul a -v and extracted by tul x, for every volume size in a range that
# moves the cut through block headers, through data and onto block boundaries: stored,
# solid, encrypted, with encrypted headers, behind a module, in both naming schemes. No
# volume is larger than asked, and every set gives the tree back.
. "$CASES/common.bash"
make_tree
seq 1 3000 >src/numbers.txt
head -c 5000 /dev/zero | tr '\0' 'M' >module.exe
touch -d '2020-01-02 03:04:06' src/numbers.txt src

round_trip() {
  local label="$1" size="$2" first="$3"
  shift 3
  rm -rf out vols
  mkdir vols
  "$TUL" a -q "$@" -v "$size" "vols/$first" src >/dev/null
  find vols -type f -size +"$size"c | sed "s|^|$label $size: too large: |"
  "$TUL" x -q -p pw -o out "vols/$first" >/dev/null 2>&1 || echo "$label $size: extraction failed"
  diff -r src out/src >/dev/null || echo "$label $size: the tree differs"
  set -- vols/*
  echo "$#" >>"counts.$label"
}

# Consecutive sizes: one of them ends a volume at every byte of a header and of the data
# around it, and exactly between two blocks.
for size in $(seq 230 285) 1000 4000; do
  round_trip stored "$size" x.part1.tul -0
  round_trip counted "$size" x.tul -0 --volume-names counted
done
# Encrypted headers cost a key derivation each, so fewer sizes here.
for size in 250 333 1000 4000; do
  round_trip encrypted "$size" x.part1.tul -0 -p pw
  round_trip headers "$size" x.part1.tul -0 -p pw --encrypt-headers
done
for size in 300 1000 4000; do
  round_trip solid "$size" x.part1.tul -5 -s
  round_trip solid_encrypted "$size" x.part1.tul -3 -s -p pw --encrypt-headers
done
for size in 5400 6000 9000; do
  round_trip installer "$size" setup.part1.exe -0 --sfx module.exe
  round_trip installer_counted "$size" setup.exe -0 --sfx module.exe --volume-names counted
done
# Each kind was split into several volumes at its smallest size and into one at the largest.
for label in stored counted encrypted headers solid solid_encrypted installer installer_counted; do
  echo "$label: $(head -1 "counts.$label") .. $(tail -1 "counts.$label") volumes"
done
ls vols
