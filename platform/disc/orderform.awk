# Makes the disc's order-form template from scripts/orderform.ps.in: each
# line "@@KEY" becomes the keys the catalog program's edit replaces after
# KEY, then a unit separator (octal 037), then KEY. The edit replaces the
# first match of each key on a line, so those later keys meet their copies
# ahead of the text put in for KEY, and any text prints as it was typed.
#   awk -f orderform.awk orderform.ps.in > orderform.ps
BEGIN {
  split("Page 1 of 7|NAME|ORGANIZATION|ADDRESS|CITY|STATE|ZIP|PHONE|FAX|" \
        "ORDERDATE|ORDERNUMBER|VATNUMBER|PLATFORM|" \
        "CARDTYPE|CARDHOLDER|CARDNUMBER|EXPIRATIONDATE", keys, "|")
  n = 17
  for (slot = 1; slot <= 12; slot++) {
    keys[++n] = sprintf("I%02d.", slot)
    keys[++n] = "PROD" slot ")"
    keys[++n] = "DESC" slot ")"
  }
  for (i = 1; i <= n; i++)
    order[keys[i]] = i
}
/^@@/ {
  key = substr($0, 3)
  if (!(key in order)) {
    print "orderform.awk: unknown key " key > "/dev/stderr"
    failed = 1
    exit 1
  }
  seen[key]++
  guard = ""
  for (i = order[key] + 1; i <= n; i++)
    guard = guard keys[i] " "
  printf "%s\037%s\n", guard, key
  next
}
{ print }
END {
  if (failed)
    exit 1
  for (i = 1; i <= n; i++)
    if (seen[keys[i]] != 1) {
      print "orderform.awk: key " keys[i] " used " (seen[keys[i]] + 0) " times" > "/dev/stderr"
      exit 1
    }
}
