# Fitted against measured magnitude responses of one configuration.
# gnuplot -e "data='config0.dat'; out='x.png'; config=0; rate=48000[; setname='...'; setrate=48000]" plot-filters.gp
# Columns of the data (PlotData.h): Hz, then per role in engine order (front
# left, centre, front right, side left, side right, rear left, rear right):
# measured L, measured R, fitted L, fitted R in dB.
if (!exists("setname")) setname = "KEMAR"
if (!exists("setrate")) setrate = 44100
set terminal pngcairo size 1200,800 font ",10"
set output out
set datafile missing "?"
set logscale x
set xrange [50:rate/2]
set yrange [-45:15]
set grid
set xlabel "Hz"
set ylabel "dB"
set key bottom left
low_rate = rate < setrate ? rate : setrate
fit_top = low_rate * 0.45 < 16000 ? low_rate * 0.45 : 16000
set arrow 1 from 100, graph 0 to 100, graph 1 nohead dt 3 lc "gray50"
set arrow 2 from fit_top, graph 0 to fit_top, graph 1 nohead dt 3 lc "gray50"
set multiplot layout 2,2 title sprintf("Configuration %d (%g Hz): fitted (solid) against frontal-equalised %s x G (dashed); dotted: fit band", config, rate, setname)
do for [i = 1:4] {
  role = int(word("1 0 3 5", i))
  c = 2 + 4 * role
  set title (i == 1 ? "centre (0 deg)" : i == 2 ? "front left (30 deg)" : i == 3 ? "side left (90 deg)" : "rear left (135 deg)")
  plot data u 1:c w l dt 2 lc "#1f77b4" t setname." left", \
       data u 1:(column(c+1)) w l dt 2 lc "#d62728" t setname." right", \
       data u 1:(column(c+2)) w l lw 1.5 lc "#1f77b4" t "fitted left", \
       data u 1:(column(c+3)) w l lw 1.5 lc "#d62728" t "fitted right"
}
unset multiplot
