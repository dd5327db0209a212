#!/usr/bin/env python3
"""Writes the demo's sounds and music into demo/sounds/ and demo/music/.

  sounds/coin.wav   a coin picked up: a bright 1568 Hz ping
  sounds/jump.wav   the player's jump: a short rising sweep
  sounds/thud.wav   a crate landing: a low 98 Hz knock
  sounds/door.wav   the door opening: a falling 392 Hz tone
  music/level.mod   the level's tune, a four-channel tracker module
  music/title.ogg   the menus' tune, Ogg Vorbis (through oggenc)

Everything is computed, nothing is random, and oggenc gets a fixed serial
number, so running this again gives the same bytes. The files are
committed; run this again only to change them:
  python3 tools/demo/make_sounds.py
"""

import math
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DEMO = os.path.join(HERE, "..", "..", "demo")
RATE = 22050


def wav_bytes(samples, rate):
	"""16-bit mono PCM WAV of samples in [-1, 1]."""
	data = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(s * 32767))))) for s in samples)
	fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)
	body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
	return b"RIFF" + struct.pack("<I", len(body)) + body


def write(path, data):
	with open(path, "wb") as f:
		f.write(data)


def tone(seconds, freq_at, level, decay):
	"""A sine whose frequency follows freq_at(t), fading by exp(-decay t)."""
	out = []
	phase = 0.0
	n = int(seconds * RATE)
	for i in range(n):
		t = i / RATE
		phase += 2 * math.pi * freq_at(t) / RATE
		# A 5 ms ramp at both ends keeps the edges from clicking.
		edge = min(1.0, i / (0.005 * RATE), (n - 1 - i) / (0.005 * RATE))
		out.append(level * edge * math.exp(-decay * t) * math.sin(phase))
	return out


def make_sounds():
	out = os.path.join(DEMO, "sounds")
	os.makedirs(out, exist_ok=True)
	write(os.path.join(out, "coin.wav"), wav_bytes(tone(0.25, lambda t: 1568.0, 0.8, 8.0), RATE))
	write(os.path.join(out, "jump.wav"), wav_bytes(tone(0.15, lambda t: 300.0 + 2000.0 * t, 0.6, 10.0), RATE))
	write(os.path.join(out, "thud.wav"), wav_bytes(tone(0.2, lambda t: 98.0, 0.9, 18.0), RATE))
	write(os.path.join(out, "door.wav"), wav_bytes(tone(0.6, lambda t: 392.0 - 200.0 * t, 0.7, 3.0), RATE))


# The module's notes as periods (the tracker's octaves 1 to 3, finetune 0).
PERIOD = {
	"C1": 856, "D1": 762, "E1": 678, "F1": 640, "G1": 570, "A1": 508, "B1": 480,
	"C2": 428, "D2": 381, "E2": 339, "F2": 320, "G2": 285, "A2": 254, "B2": 240,
	"C3": 214, "D3": 190, "E3": 170, "G3": 143,
}


def mod_cell(sample, period, effect=0, param=0):
	return bytes([(sample & 0xF0) | (period >> 8), period & 0xFF, ((sample & 0x0F) << 4) | effect, param])


def mod_pattern(melody, bass, beat):
	"""64 rows of four channels: a melody note every other row, a bass note
	every eighth row, a short click on the beat in the third channel (a
	volume slide down makes each one a pluck), the fourth left empty."""
	rows = []
	for r in range(64):
		cells = []
		m = melody[(r // 2) % len(melody)] if r % 2 == 0 else None
		cells.append(mod_cell(1, PERIOD[m], 0xC, 48) if m else mod_cell(0, 0, 0xA, 0x04))
		b = bass[(r // 8) % len(bass)] if r % 8 == 0 else None
		cells.append(mod_cell(2, PERIOD[b], 0xC, 40) if b else mod_cell(0, 0))
		cells.append(mod_cell(1, PERIOD[beat], 0xC, 24) if r % 4 == 0 else mod_cell(0, 0, 0xA, 0x08))
		cells.append(mod_cell(0, 0))
		rows.append(b"".join(cells))
	return b"".join(rows)


def mod_sample_header(name, data, volume, loop_start, loop_length):
	return name.encode().ljust(22, b"\0") + struct.pack(">HBBHH", len(data) // 2, 0, volume, loop_start // 2, loop_length // 2)


def make_module():
	"""A ProTracker "M.K." module: two looping single-cycle samples (a soft
	triangle lead and a square bass), two patterns played A A B A, over and
	over."""
	lead = bytes(int(round(100 * (4 * abs(i / 32.0 - 0.5) - 1))) & 0xFF for i in range(32))
	bass = bytes(((60 if i < 16 else -60) & 0xFF) for i in range(32))
	title = b"varlo demo level".ljust(20, b"\0")
	headers = mod_sample_header("lead", lead, 64, 0, 32) + mod_sample_header("bass", bass, 64, 0, 32)
	for _ in range(29):
		headers += b"\0" * 22 + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
	order = [0, 0, 1, 0]
	orders = bytes(order) + b"\0" * (128 - len(order))
	a = mod_pattern(["C2", "E2", "G2", "E2", "A2", "G2", "E2", "D2"], ["C1", "C1", "A1", "G1"], "C3")
	b = mod_pattern(["F2", "A2", "C3", "A2", "G2", "B2", "D3", "B2"], ["F1", "F1", "G1", "G1"], "C3")
	data = title + headers + bytes([len(order), 127]) + orders + b"M.K." + a + b + lead + bass
	out = os.path.join(DEMO, "music")
	os.makedirs(out, exist_ok=True)
	write(os.path.join(out, "level.mod"), data)


def make_title_music():
	"""Eight seconds of a slow arpeggio over A (220, 277.18, 329.63 and
	440 Hz, half a second a note, each with a soft attack and a long fade),
	encoded by oggenc at quality 2 with serial number 1."""
	notes = [220.0, 277.18, 329.63, 440.0, 329.63, 277.18, 220.0, 329.63]
	step = int(0.5 * RATE)
	length = step * len(notes) * 2
	buf = [0.0] * length
	for k in range(len(notes) * 2):
		f = notes[k % len(notes)]
		for i in range(int(1.0 * RATE)):
			j = k * step + i
			if j >= length:
				break
			t = i / RATE
			env = min(1.0, t / 0.02) * math.exp(-2.5 * t)
			buf[j] += 0.35 * env * math.sin(2 * math.pi * f * t)
	music = os.path.join(DEMO, "music")
	os.makedirs(music, exist_ok=True)
	with tempfile.TemporaryDirectory() as tmp:
		wav = os.path.join(tmp, "title.wav")
		write(wav, wav_bytes(buf, RATE))
		subprocess.run(["oggenc", "-Q", "--serial", "1", "-q", "2", "-o", os.path.join(music, "title.ogg"), wav], check=True)


def main():
	make_sounds()
	make_module()
	make_title_music()
	return 0


if __name__ == "__main__":
	sys.exit(main())
