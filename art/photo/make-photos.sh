#!/bin/sh
# Renders the photo album's sources: procedural scenes drawn with ImageMagick, given grain
# and blur so that they read like photographs. Nothing here is downloaded; the files are
# ours to ship. Run from this folder: sh make-photos.sh
set -e
grain="-attenuate 0.25 +noise Gaussian -blur 0x1.0"

convert -size 1200x900 gradient:'#4a7fc1'-'#f2c27b' \
  -fill '#fff2a8' -draw 'circle 860,300 860,370' \
  -fill '#3d6b3a' -draw 'polygon 0,600 220,470 450,570 680,430 940,540 1200,480 1200,900 0,900' \
  -fill '#2a4a28' -draw 'polygon 0,710 300,610 600,700 900,640 1200,720 1200,900 0,900' \
  -fill '#7a5230' -draw 'rectangle 225,520 250,680' -fill '#2f7d32' -draw 'circle 237,500 237,440' \
  -fill '#7a5230' -draw 'rectangle 1000,560 1020,690' -fill '#4f9a3a' -draw 'circle 1010,540 1010,490' \
  -fill '#d9d2c0' -draw 'rectangle 560,640 700,740' -fill '#a8412f' -draw 'polygon 545,640 630,575 715,640' \
  -fill '#5a3a22' -draw 'rectangle 615,690 645,740' -fill '#9fd0f0' -draw 'rectangle 575,660 600,685' \
  -fill '#ffffff' -draw 'ellipse 300,150 110,35 0,360' -draw 'ellipse 620,110 90,28 0,360' \
  -fill '#e8c547' -draw 'circle 420,800 420,812' -draw 'circle 470,830 470,842' -draw 'circle 800,790 800,802' \
  -seed 1 $grain -quality 88 hills.jpg

convert -size 1200x900 gradient:'#9fc7e8'-'#e8eef2' \
  -fill '#6d7f99' -draw 'polygon 0,450 180,250 330,380 520,170 760,400 950,260 1200,450' \
  -fill '#ffffff' -draw 'polygon 470,225 520,170 575,230 540,215 520,235 495,215' \
  \( -size 1200x450 gradient:'#3d6f8f'-'#24465e' \) -geometry +0+450 -composite \
  -fill '#50607a' -draw 'polygon 0,450 180,620 330,500 520,700 760,480 950,600 1200,450' \
  -fill '#2e5b2c' -draw 'polygon 0,450 0,560 140,520 260,470' -draw 'polygon 1200,450 1200,580 1040,500 980,450' \
  -fill '#ffffff' -draw 'ellipse 200,100 120,30 0,360' -draw 'ellipse 900,80 140,35 0,360' \
  -fill '#8a5a2b' -draw 'polygon 560,600 700,600 680,640 580,640' -fill '#f0e6d0' -draw 'polygon 620,600 625,520 680,595' \
  -fill '#1f3f1f' -draw 'polygon 40,560 70,470 100,560' -draw 'polygon 1100,580 1130,480 1160,580' \
  -fill '#1f3f1f' -draw 'polygon 150,560 180,460 210,560' -draw 'polygon 980,570 1010,470 1040,570' \
  -fill '#c8553d' -draw 'polygon 300,700 420,700 400,730 320,730' -fill '#f2d16b' -draw 'circle 140,120 140,150' \
  -seed 2 $grain -quality 88 lake.jpg

convert -size 1200x900 radial-gradient:'#6fa35a'-'#2d4f27' \
  -fill '#e8506a' -draw 'circle 300,300 300,380' -draw 'circle 390,360 390,430' -draw 'circle 260,400 260,460' \
  -fill '#f6d743' -draw 'circle 310,370 310,400' \
  -fill '#f3f0ff' -draw 'circle 750,260 750,350' -draw 'circle 840,330 840,400' -draw 'circle 700,360 700,420' \
  -fill '#f6a623' -draw 'circle 760,330 760,365' \
  -fill '#8e5cc8' -draw 'circle 600,640 600,720' -draw 'circle 690,700 690,760' -draw 'circle 520,710 520,770' \
  -fill '#fff6c0' -draw 'circle 600,700 600,728' \
  -fill '#c83c3c' -draw 'circle 960,640 960,700' -fill '#2a2a2a' -draw 'circle 960,640 960,660' \
  -fill '#f2884b' -draw 'circle 180,700 180,750' -draw 'circle 240,740 240,785' -fill '#fff0a0' -draw 'circle 200,725 200,745' \
  -fill '#3b82c4' -draw 'circle 1000,250 1000,300' -draw 'circle 1050,300 1050,345' -fill '#ffffff' -draw 'circle 1020,280 1020,300' \
  -fill '#a3d977' -draw 'ellipse 450,500 60,20 30,360' -draw 'ellipse 870,520 60,20 150,360' \
  -seed 3 $grain -quality 88 flowers.jpg

convert -size 1200x900 gradient:'#d9c7a8'-'#b89e78' \
  -fill '#7b4a2a' -draw 'rectangle 0,620 1200,900' \
  -fill '#3f6fb0' -draw 'ellipse 420,450 120,210 0,360' -fill '#2d5288' -draw 'rectangle 370,200 470,260' \
  -fill '#d63a2a' -draw 'circle 720,560 720,640' -fill '#f0b429' -draw 'circle 880,590 880,650' \
  -fill '#6aa84f' -draw 'circle 800,520 800,570' -fill '#4b2a12' -draw 'rectangle 716,470 724,490' \
  -fill '#f4efe4' -draw 'ellipse 800,660 300,40 0,360' \
  -fill '#e9e1d0' -draw 'rectangle 880,150 1080,380' -fill '#7aa7c7' -draw 'rectangle 900,170 1060,360' \
  -fill '#f4e9a8' -draw 'circle 1000,230 1000,260' -fill '#99583a' -draw 'ellipse 1000,760 120,50 0,360' \
  -fill '#c9a227' -draw 'rectangle 150,500 230,620' -fill '#ffb347' -draw 'polygon 180,500 190,450 200,500' \
  -fill '#8b3a62' -draw 'circle 640,600 640,640' -fill '#e07b39' -draw 'circle 960,560 960,600' \
  -fill '#f7f3e8' -draw 'rectangle 60,660 300,700' -fill '#b23a48' -draw 'rectangle 60,700 300,720' \
  -seed 4 $grain -quality 88 still_life.jpg

convert -size 1200x900 gradient:'#0b1633'-'#35305e' \
  -fill '#f3efd2' -draw 'circle 980,170 980,230' \
  -fill '#1d2233' -draw 'rectangle 60,420 260,900' -draw 'rectangle 300,300 460,900' -draw 'rectangle 500,480 700,900' \
  -draw 'rectangle 740,360 900,900' -draw 'rectangle 940,520 1160,900' \
  -fill '#f7c64a' -draw 'rectangle 100,470 140,510' -draw 'rectangle 180,560 220,600' -draw 'rectangle 340,360 380,400' \
  -draw 'rectangle 400,500 440,540' -draw 'rectangle 540,540 580,580' -draw 'rectangle 620,640 660,680' \
  -draw 'rectangle 780,420 820,460' -draw 'rectangle 840,600 880,640' -draw 'rectangle 980,580 1020,620' \
  -draw 'rectangle 1080,700 1120,740' \
  -fill '#f7c64a' -draw 'rectangle 200,760 240,800' -draw 'rectangle 360,700 400,740' -draw 'rectangle 760,760 800,800' \
  -fill '#ffffff' -draw 'circle 150,120 150,123' -draw 'circle 420,80 420,83' -draw 'circle 640,200 640,203' -draw 'circle 760,90 760,93' \
  -fill '#5a6075' -draw 'ellipse 700,220 160,30 0,360' -draw 'ellipse 300,260 120,25 0,360' \
  -seed 5 $grain -quality 88 city_night.jpg

convert -size 1200x900 gradient:'#7fb8e6'-'#d8ecf8' \
  -fill '#ffffff' -draw 'ellipse 250,200 160,50 0,360' -draw 'ellipse 900,150 200,60 0,360' \
  -fill '#e4472f' -draw 'ellipse 380,420 110,140 0,360' -fill '#f2c230' -draw 'ellipse 640,330 100,130 0,360' \
  -fill '#3f8fd8' -draw 'ellipse 870,480 95,120 0,360' -fill '#8a3fb8' -draw 'ellipse 560,640 80,100 0,360' \
  -stroke '#555555' -strokewidth 3 -draw 'line 380,560 390,760' -draw 'line 640,460 630,700' \
  -draw 'line 870,600 860,800' -draw 'line 560,740 570,860' \
  -stroke none -fill '#4caf50' -draw 'ellipse 200,620 60,75 0,360' -fill '#ff8fb1' -draw 'ellipse 1050,320 70,90 0,360' \
  -fill '#ffffff' -draw 'ellipse 600,90 100,30 0,360' -fill '#3a7d44' -draw 'polygon 0,900 0,820 300,780 700,830 1200,790 1200,900' \
  -fill '#f28c28' -draw 'ellipse 150,250 55,70 0,360' -fill '#ffffff' -draw 'ellipse 1000,620 80,25 0,360' \
  -seed 6 $grain -quality 88 balloons.jpg
