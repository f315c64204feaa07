# Sourced by the measuring scripts: a private JACK server with the dummy driver at 48 kHz,
# started again for each period size and stopped when the script ends.
#   start_server PREFIX PERIOD   the server PREFIX-<pid>-PERIOD, the one JACK clients find
#   stop_server
export JACK_NO_AUDIO_RESERVATION=1
JACKD=
stop_server() {
  if [ -n "$JACKD" ]; then
    kill "$JACKD" 2>/dev/null || true
    wait "$JACKD" 2>/dev/null || true
    JACKD=
  fi
}

start_server() { # PREFIX PERIOD
  stop_server
  export JACK_DEFAULT_SERVER="$1-$$-$2"
  jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p "$2" >/tmp/"$JACK_DEFAULT_SERVER".log 2>&1 &
  JACKD=$!
  sleep 1.5
}
