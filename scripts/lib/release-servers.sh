# Sourced by the demo and the update benchmark: the ports, deployment file and nginx settings
# of a release served on 127.0.0.1 (kill switch and patch notes, main server, four checksum
# mirrors). Callers define fail MESSAGE.

# A port that is free now; nginx binds it a moment later. It is taken below the kernel's
# ephemeral range, so no connection or test server that asks for any free port can take it
# in that moment.
free_port() {
  local port low=32768
  read -r low _ </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || true
  [ "$low" -gt 11024 ] || low=32768
  for _ in $(seq 1 50); do
    port=$((10000 + RANDOM % (low - 10000)))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && ! [[ " ${ports[*]:-} " == *" $port "* ]]; then
      echo "$port"
      return
    fi
  done
  fail "no free port on 127.0.0.1"
}

# Sets web_port, main_port and mirror_ports (four).
choose_ports() {
  ports=()
  for _ in 1 2 3 4 5 6; do ports+=("$(free_port)"); done
  web_port=${ports[0]}
  main_port=${ports[1]}
  mirror_ports=("${ports[@]:2:4}")
}

# Both sides read it: the launcher through VELMARIN_DEPLOYMENT, velmarin-publish through
# --deployment, so keys and salts agree. The mirrors are servers of their own.
write_deployment() { # FILE SECRETS_WORD
  cat >"$1" <<END
[Deployment]
KillSwitchHost=http://127.0.0.1:$web_port
WebHost=http://127.0.0.1:$web_port
MainServer=http://127.0.0.1:$main_port
StaffServer=http://127.0.0.1:$main_port/client/beta
Mirror1=http://127.0.0.1:${mirror_ports[0]}/
Mirror2=http://127.0.0.1:${mirror_ports[1]}/
Mirror3=http://127.0.0.1:${mirror_ports[2]}/
Mirror4=http://127.0.0.1:${mirror_ports[3]}/
UpdateKey=velmarin-$2-update-key
ChecksumSalt=velmarin-$2-checksum-salt
StaffSalt=velmarin-$2-staff-salt
END
}

# The http block of an nginx that serves a release on the chosen ports: the kill switch and
# patch notes from WEB, the main server from SERVER and mirror i from SERVER/mirror<i>. The
# access log lines read "port status bytes uri". The caller puts the daemon and user lines
# before it.
release_nginx_conf() { # PREFIX WEB SERVER
  cat <<EOF
worker_processes 1;
pid $1/nginx.pid;
error_log $1/logs/error.log;
events { worker_connections 64; }
http {
  default_type application/octet-stream;
  log_format release '\$server_port \$status \$body_bytes_sent \$uri';
  access_log $1/logs/access.log release;
EOF
  nginx_temp_paths "$1"
  server_block "$web_port" "$2"
  server_block "$main_port" "$3"
  local i
  for i in 0 1 2 3; do server_block "${mirror_ports[$i]}" "$3/mirror$((i + 1))"; done
  echo "}"
}

server_block() { # PORT ROOT
  cat <<EOF
  server {
    listen 127.0.0.1:$1;
    root $2;
  }
EOF
}

# nginx's temporary folders, below its own prefix.
nginx_temp_paths() { # PREFIX
  echo "  client_body_temp_path $1/body;"
  local kind
  for kind in proxy fastcgi uwsgi scgi; do echo "  ${kind}_temp_path $1/$kind;"; done
}
