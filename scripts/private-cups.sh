#!/usr/bin/env bash
# A private CUPS scheduler with one raw queue, so the page-document path has an installed
# printer on a machine without one. Usage: private-cups.sh start DIR | stop DIR.
# After start, CUPS_SERVER=DIR/cups.sock names it.
set -euo pipefail
action=$1
dir=$(realpath -m "$2")
case "$action" in
  start)
    mkdir -p "$dir"/{root,spool,cache,state,log,tmp}
    chmod 755 "$dir"
    files="ServerRoot $dir/root
RequestRoot $dir/spool
TempDir $dir/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups"
    if [ "$(id -u)" -eq 0 ]; then
      chown lp:lp "$dir"/{spool,cache,tmp,log}
      files="$files
User lp
Group lp
SystemGroup root"
    fi
    printf '%s\n' "$files" > "$dir/root/cups-files.conf"
    printf 'Listen %s/cups.sock\nLogLevel warn\nBrowsing Off\nWebInterface No\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n' \
      "$dir" > "$dir/root/cupsd.conf"
    cupsd -f -c "$dir/root/cupsd.conf" -s "$dir/root/cups-files.conf" > "$dir/log/cupsd.out" 2>&1 &
    echo $! > "$dir/cupsd.pid"
    for _ in $(seq 100); do [ -S "$dir/cups.sock" ] && break; sleep 0.05; done
    # Jobs go to a loopback port nobody listens at: documents, not paper, are the point here.
    lpadmin -h "$dir/cups.sock" -p office -E -v socket://127.0.0.1:9 -m raw 2> /dev/null
    ;;
  stop)
    if [ -f "$dir/cupsd.pid" ]; then
      pid=$(cat "$dir/cupsd.pid")
      kill "$pid" 2> /dev/null || true
      # Wait until it is gone, so its folders can be removed behind it.
      for _ in $(seq 100); do kill -0 "$pid" 2> /dev/null || break; sleep 0.05; done
    fi
    ;;
esac
