# A private CUPS server for the print tests; sourced by scripts/test, not run.
#
# start_print_server DIR starts cupsd as a child process with its own configuration, spool,
# logs and socket under DIR, and installs three PDF queues whose device is a file under
# DIR/out: "Korvaden_A4" (the default), "Korvaden_A5" (A5 paper by default) and
# "Korvaden_Duplex" (offers two-sided printing). It exports KORVADEN_TEST_CUPS (the socket
# the tests give lpadmin and the program) and CUPS_SERVER, so that every test sees these
# queues and no printer of the machine. stop_print_server ends it.
# Answers non-zero, with the reason on stderr, when cupsd is missing or does not start.

print_server_pid=""

start_print_server() {
  local dir=$1
  local cupsd=/usr/sbin/cupsd
  if [ ! -x "$cupsd" ] || ! command -v lpadmin >/dev/null; then
    echo "cupsd or lpadmin is not installed: the tests against a print server are skipped." >&2
    return 1
  fi
  mkdir -p "$dir"/{spool/tmp,cache,state/certs,log,out,ppd}
  local user group
  if [ "$(id -u)" -eq 0 ]; then
    # cupsd runs its filters as lp; the file devices and the spool must be theirs too.
    user=lp group=lp
    chown -R lp:lp "$dir/spool" "$dir/out"
    chmod 755 "$dir"
  else
    user=$(id -un) group=$(id -gn)
  fi
  cat > "$dir/cups-files.conf" <<EOF
ServerRoot $dir
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ServerBin /usr/lib/cups
DataDir /usr/share/cups
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
FileDevice Yes
User $user
Group $group
SystemGroup $(id -gn)
Sandboxing Relaxed
EOF
  cat > "$dir/cupsd.conf" <<EOF
Listen $dir/cups.sock
LogLevel warn
Browsing No
DefaultAuthType None
WebInterface No
JobRetryLimit 0
PreserveJobHistory Yes
PreserveJobFiles No
MaxJobs 0
PageLogFormat %p %j %{copies} %{sides} %{media} %{multiple-document-handling} %{number-up} %{number-up-layout}
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
EOF
  chmod 640 "$dir/cups-files.conf" "$dir/cupsd.conf"
  "$cupsd" -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" > "$dir/log/cupsd.out" 2>&1 &
  print_server_pid=$!
  local i
  for i in $(seq 1 100); do
    [ -S "$dir/cups.sock" ] && lpstat -h "$dir/cups.sock" -r >/dev/null 2>&1 && break
    if ! kill -0 "$print_server_pid" 2>/dev/null; then
      echo "The test print server did not start:" >&2
      cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
      print_server_pid=""
      return 1
    fi
    sleep 0.1
  done
  local fixtures=$KORVADEN_ROOT/tests/fixtures/print
  # lpadmin warns on every PPD queue; its words are kept for a failure only.
  admin() {
    lpadmin -h "$dir/cups.sock" "$@" 2>>"$dir/log/lpadmin.log" \
      || { cat "$dir/log/lpadmin.log" >&2; return 1; }
  }
  admin -p Korvaden_A4 -E -v "file://$dir/out/a4.pdf" -P "$fixtures/pdf-queue.ppd"
  admin -p Korvaden_A5 -E -v "file://$dir/out/a5.pdf" -P "$fixtures/pdf-queue.ppd" -o PageSize=A5
  admin -p Korvaden_Duplex -E -v "file://$dir/out/duplex.pdf" -P "$fixtures/pdf-queue-duplex.ppd"
  admin -d Korvaden_A4
  export KORVADEN_TEST_CUPS=$dir/cups.sock
  export CUPS_SERVER=$dir/cups.sock
}

stop_print_server() {
  if [ -n "$print_server_pid" ]; then
    kill "$print_server_pid" 2>/dev/null || true
    wait "$print_server_pid" 2>/dev/null || true
    print_server_pid=""
  fi
}
