# A print queue for the tests: the CUPS scheduler with two cups-pdf queues, one that prints into a
# directory the tests read and one that refuses every job. Sourced by scripts/test.sh:
#
#   print_queue_start DIR   starts cupsd (unless one is running), adds the queues, exports
#                           VANTOREL_TEST_PRINT_QUEUE, VANTOREL_TEST_PRINT_DIR and
#                           VANTOREL_TEST_REFUSING_QUEUE; returns non-zero when it cannot
#   print_queue_stop        removes the queues and the cups-pdf setting, stops the cupsd it started
#
# cups-pdf reads /etc/cups/cups-pdf-NAME.conf for a queue whose device is cups-pdf:/NAME, so the
# tests' queue writes into DIR while the system's own cups-pdf setting stays untouched.

print_queue_name=VantorelTestPDF
print_queue_refusing=VantorelTestRefusing
print_queue_instance=vantoreltest
print_queue_conf=/etc/cups/cups-pdf-${print_queue_instance}.conf
print_queue_cupsd_pid=""

print_queue_scheduler_up() {
  [ "$(lpstat -r 2>/dev/null)" = "scheduler is running" ]
}

print_queue_start() {
  local dir=$1 ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
  if [ "$(id -u)" -ne 0 ]; then
    echo "print-queue: not root, no test print queue (the print queue tests are skipped)" >&2
    return 1
  fi
  if ! command -v cupsd >/dev/null || ! command -v lpadmin >/dev/null || [ ! -f "$ppd" ] ||
     [ ! -x /usr/lib/cups/backend/cups-pdf ]; then
    echo "print-queue: cups or printer-driver-cups-pdf is not installed" >&2
    return 1
  fi
  mkdir -p "$dir"
  printf 'Out %s\nGrp lpadmin\nLog /var/log/cups\n' "$dir" > "$print_queue_conf"
  if ! print_queue_scheduler_up; then
    cupsd -f &
    print_queue_cupsd_pid=$!
    local i
    for i in $(seq 100); do
      print_queue_scheduler_up && break
      kill -0 "$print_queue_cupsd_pid" 2>/dev/null || break
      sleep 0.1
    done
    if ! print_queue_scheduler_up; then
      echo "print-queue: the CUPS scheduler did not start" >&2
      print_queue_stop
      return 1
    fi
  fi
  # The test queue offers two-sided printing and a colour mode, as an office printer does (cups-pdf
  # itself ignores both), so the print dialog lets the operator choose them and the job carries the
  # choices. Qt's dialog offers a queue's colour mode only through such an option.
  local duplex_ppd
  duplex_ppd=$(mktemp --suffix=.ppd)
  {
    cat "$ppd"
    printf '%s\n' '*OpenUI *Duplex/2-Sided Printing: PickOne' '*OrderDependency: 10 AnySetup *Duplex' \
      '*DefaultDuplex: None' '*Duplex None/Off: "<</Duplex false>>setpagedevice"' \
      '*Duplex DuplexNoTumble/Long Edge: "<</Duplex true/Tumble false>>setpagedevice"' \
      '*Duplex DuplexTumble/Short Edge: "<</Duplex true/Tumble true>>setpagedevice"' '*CloseUI: *Duplex' \
      '*OpenUI *ColorModel/Color Mode: PickOne' '*OrderDependency: 10 AnySetup *ColorModel' \
      '*DefaultColorModel: RGB' '*ColorModel RGB/Color: "<</ProcessColorModel /DeviceRGB>>setpagedevice"' \
      '*ColorModel Gray/Grayscale: "<</ProcessColorModel /DeviceGray>>setpagedevice"' '*CloseUI: *ColorModel'
  } > "$duplex_ppd"
  if ! lpadmin -p "$print_queue_name" -v "cups-pdf:/$print_queue_instance" -P "$duplex_ppd" -E \
       -o pdftops-renderer-default=pdftocairo 2>/dev/null ||
     ! lpadmin -p "$print_queue_refusing" -v "cups-pdf:/$print_queue_instance" -P "$ppd" -E 2>/dev/null ||
     ! cupsreject "$print_queue_refusing"; then
    echo "print-queue: cannot add the test queues" >&2
    rm -f "$duplex_ppd"
    print_queue_stop
    return 1
  fi
  rm -f "$duplex_ppd"
  export VANTOREL_TEST_PRINT_QUEUE=$print_queue_name
  export VANTOREL_TEST_PRINT_DIR=$dir
  export VANTOREL_TEST_REFUSING_QUEUE=$print_queue_refusing
  echo "print-queue: $print_queue_name prints into $dir; $print_queue_refusing refuses every job" >&2
}

print_queue_stop() {
  if print_queue_scheduler_up; then
    lpadmin -x "$print_queue_name" 2>/dev/null || true
    lpadmin -x "$print_queue_refusing" 2>/dev/null || true
  fi
  rm -f "$print_queue_conf"
  if [ -n "$print_queue_cupsd_pid" ]; then
    kill "$print_queue_cupsd_pid" 2>/dev/null || true
    wait "$print_queue_cupsd_pid" 2>/dev/null || true
    print_queue_cupsd_pid=""
  fi
  unset VANTOREL_TEST_PRINT_QUEUE VANTOREL_TEST_PRINT_DIR VANTOREL_TEST_REFUSING_QUEUE
}
