# exit: 0
# The password never appears in anything tul prints: listings, tests, extraction, a wrong
# password, encrypted headers, options given wrongly, the prompt read from standard input.
. "$CASES/common.bash"
make_tree
secret='Zq8-unmistakable'
{
  "$TUL" a -p "$secret" x.tul src
  "$TUL" a --encrypt-headers --password="$secret" y.tul src
  printf '%s\n' "$secret" | "$TUL" a -P z.tul src
  "$TUL" l -p"$secret" x.tul
  "$TUL" l -p "$secret" y.tul
  "$TUL" t -p "$secret" z.tul
  "$TUL" x -p "$secret" -o out x.tul
  "$TUL" t -p "$secret-not" x.tul || true
  "$TUL" l -p "$secret-not" y.tul || true
  "$TUL" a -P"$secret" w.tul src || true
  "$TUL" a --ask-password="$secret" w.tul src || true
  "$TUL" a -p "$secret" --old-crypt -Z"$secret" w.tul src || true
} >all.txt 2>&1
if grep -q -F "$secret" all.txt; then echo "the password was shown"; fi
# What ran: the wrong-password and option messages are there.
grep -c 'wrong password' all.txt
grep '^ERROR: .*option' all.txt
