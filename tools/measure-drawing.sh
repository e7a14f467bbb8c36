#!/bin/bash
# Drawing speed before and after a change, side by side: the runs alternate between the program in
# BEFORE (a folder holding qvx and qv_monitor_play, with the assets beside them) and build/bin, three
# each, and print the load average before each run. Run from the checkout, with build/ldraw unpacked.
#   tools/measure-drawing.sh orbit|full|six|monitor BEFORE [runs]
# Frame counts: OF (orbit, 200), FF (full-detail orbit, 60), SF (six carriage houses, 100).
set -e
what=$1 before=$2 runs=${3:-3}
[ -n "$what" ] && [ -d "$before" ] || { echo "usage: $0 orbit|full|six|monitor BEFORE [runs]" >&2; exit 2; }
lib=$PWD/build/ldraw
house=$(dirname "$0")/../../shared/models/ldr_carriage_house_new.mpd
six=$(mktemp --suffix=.mpd)
trap 'rm -f "$six"' EXIT
[ "$what" = six ] && python3 "$(dirname "$0")/bench_scene.py" "$six"
[ "$what" = monitor ] && python3 "$(dirname "$0")/bench_characters.py" /tmp/mf.qpk --library "$lib"
for r in $(seq "$runs"); do
    for side in before after; do
        bin=$PWD/build/bin
        [ $side = before ] && bin=$before
        load=$(cut -d' ' -f1 /proc/loadavg)
        case $what in
        orbit) out=$("$bin/qvx" render "$house" --library "$lib" --frames "${OF:-200}") ;;
        full) out=$("$bin/qvx" render "$house" --library "$lib" --frames "${FF:-60}" --detail full) ;;
        six) out=$("$bin/qvx" render "$six" --library "$lib" --frames "${SF:-100}") ;;
        monitor) out=$(LDRAWDIR=$lib xvfb-run -a -s "-screen 0 1600x1200x24" "$bin/qv_monitor_play" /tmp/mf.qpk 10 800x600 2>/dev/null) ;;
        *) echo "unknown measurement $what" >&2; exit 2 ;;
        esac
        echo "$what run $r $side, load $load: $(echo "$out" | grep -E '^(fps|painted_fps|cpu_ms_per_paint|drawn_triangles)' | tr '\n' ' ')"
    done
done
