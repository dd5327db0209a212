/*************************************************************************/
/*  reverb_sw.cpp                                                        */
/*************************************************************************/
#include "servers/audio/reverb_sw.h"

#include "core/error_macros.h"
#include "core/os/memory.h"

#include <string.h>

// The presets, fields in the order of ReverbParamsSW.
// clang-format off
static const ReverbParamsSW reverb_params_Room = {
	4960, 28032, 21688, -16688, 0, 0, -17792, 22528, 21248, -32768, -32768, 311, 185, 93, 1, 1238, 819, 1008, 551, 884, 495, 820, 437, 0, 0, 0, 0, 0, 0, 0, 0, 436, 310, 184, 92
};
static const ReverbParamsSW reverb_params_StudioSmall = {
	4000, 28912, 20392, -17184, 17424, -16144, -25600, 21120, 20160, -32768, -32768, 129, 77, 39, 1, 996, 795, 932, 687, 882, 614, 796, 605, 604, 398, 559, 309, 466, 183, 399, 181, 180, 128, 76, 38
};
static const ReverbParamsSW reverb_params_StudioMedium = {
	9248, 28912, 20392, -17184, 17680, -16656, -19264, 21120, 20160, -32768, -32768, 435, 257, 129, 1, 2308, 1899, 2084, 1631, 1954, 1558, 1900, 1517, 1516, 1070, 1295, 773, 1122, 695, 1071, 613, 612, 434, 256, 128
};
static const ReverbParamsSW reverb_params_StudioLarge = {
	14320, 28512, 20392, -17184, 17680, -16656, -22912, 22144, 21184, -32768, -32768, 569, 341, 171, 1, 3579, 2904, 3337, 2620, 3033, 2419, 2905, 2266, 2265, 1513, 2028, 1200, 1775, 978, 1514, 797, 796, 568, 340, 170
};
static const ReverbParamsSW reverb_params_Hall = {
	22256, 24576, 20480, 19456, -18432, -17408, -16384, 24576, 23552, -32768, -32768, 1051, 629, 315, 1, 5562, 4539, 5314, 4285, 4540, 3521, 4544, 3523, 3520, 2497, 3012, 1985, 2560, 1741, 2498, 1473, 1472, 1050, 628, 314
};
static const ReverbParamsSW reverb_params_SpaceEcho = {
	31584, 32256, 20480, -19456, -20480, 19456, -20480, 24576, 21504, -32768, -32768, 1955, 1125, 563, 1, 7894, 6705, 7444, 6203, 7106, 5810, 6706, 5615, 5614, 4181, 4916, 3885, 4598, 3165, 4182, 2785, 2784, 1954, 1124, 562
};
static const ReverbParamsSW reverb_params_Echo = {
	49184, 32767, 32767, 0, 0, 0, -32512, 0, 0, -32768, -32768, 4099, 4097, 3, 1, 8191, 4095, 4101, 5, 0, 0, 4101, 5, 0, 0, 0, 0, 0, 0, 0, 0, 4100, 4098, 4, 2
};
static const ReverbParamsSW reverb_params_Delay = {
	49184, 32767, 32767, 0, 0, 0, 0, 0, 0, -32768, -32768, 4099, 4097, 3, 1, 8191, 4095, 4101, 5, 0, 0, 4101, 5, 0, 0, 0, 0, 0, 0, 0, 0, 4100, 4098, 4, 2
};
static const ReverbParamsSW reverb_params_HalfEcho = {
	7680, 28912, 20392, -17184, 17680, -16656, -31488, 24448, 21696, -32768, -32768, 65, 41, 21, 1, 881, 687, 741, 479, 688, 471, 856, 618, 470, 286, 301, 177, 287, 89, 416, 227, 88, 64, 40, 20
};
// clang-format on

static const ReverbParamsSW *reverb_param_modes[] = {
	&reverb_params_Room, &reverb_params_StudioSmall, &reverb_params_StudioMedium, &reverb_params_StudioLarge, &reverb_params_Hall, &reverb_params_SpaceEcho, &reverb_params_Echo, &reverb_params_Delay, &reverb_params_HalfEcho
};
// The 24 buffer positions of a preset, each converted with the rate.
typedef unsigned int ReverbParamsSW::*ReverbPositionField;
static const ReverbPositionField reverb_positions[] = {
	&ReverbParamsSW::nRevaOldL, &ReverbParamsSW::nRevaOldR, &ReverbParamsSW::nRevbOldL, &ReverbParamsSW::nRevbOldR,
	&ReverbParamsSW::nLwlNew, &ReverbParamsSW::nRwrNew, &ReverbParamsSW::nEcho0L, &ReverbParamsSW::nEcho0R,
	&ReverbParamsSW::nEcho1L, &ReverbParamsSW::nEcho1R, &ReverbParamsSW::nLwlOld, &ReverbParamsSW::nRwrOld,
	&ReverbParamsSW::nLwrNew, &ReverbParamsSW::nRwlNew, &ReverbParamsSW::nEcho2L, &ReverbParamsSW::nEcho2R,
	&ReverbParamsSW::nEcho3L, &ReverbParamsSW::nEcho3R, &ReverbParamsSW::nLwrOld, &ReverbParamsSW::nRwlOld,
	&ReverbParamsSW::nRevaNewL, &ReverbParamsSW::nRevaNewR, &ReverbParamsSW::nRevbNewL, &ReverbParamsSW::nRevbNewR
};
static const int REVERB_POSITION_COUNT = sizeof(reverb_positions) / sizeof(reverb_positions[0]);

// g times v in Q15: the product in 64 bits, shifted arithmetically.
static inline int reverb_mul(int p_gain, int p_value) {
	return (int)(((int64_t)p_gain * p_value) >> 15);
}

ReverbSW::ReverbSW() :
		reverb_buffer(nullptr),
		reverb_buffer_size(0),
		mode(REVERB_MODE_ROOM),
		mix_rate(1) {
	current_params = memnew(ReverbParamsSW);
	*current_params = reverb_params_Room;
}

ReverbSW::~ReverbSW() {
	if (reverb_buffer)
		memdelete_arr(reverb_buffer);
	memdelete(current_params);
}

void ReverbSW::set_mode(ReverbMode p_mode) {
	ERR_FAIL_INDEX(p_mode, REVERB_MODE_MAX);
	if (p_mode == mode)
		return;
	mode = p_mode;
	adjust_current_params();
}

void ReverbSW::set_mix_rate(int p_mix_rate) {
	ERR_FAIL_COND(p_mix_rate < 1);
	if (p_mix_rate == mix_rate)
		return;
	mix_rate = p_mix_rate;
	adjust_current_params();
}

void ReverbSW::adjust_current_params() {
	*current_params = *reverb_param_modes[mode];
	uint32_t maxofs = 0;
	for (int i = 0; i < REVERB_POSITION_COUNT; i++) {
		unsigned int &pos = current_params->*reverb_positions[i];
		int64_t converted = (int64_t)pos * mix_rate * 8 / 44100;
		pos = (unsigned int)converted;
		if (pos > maxofs)
			maxofs = pos;
	}
	if (reverb_buffer)
		memdelete_arr(reverb_buffer);
	reverb_buffer_size = 0;
	reverb_buffer = memnew_arr(int32_t, maxofs + 1);
	// Without a buffer process passes the sound through dry.
	ERR_FAIL_COND(!reverb_buffer);
	reverb_buffer_size = maxofs + 1;
	memset(reverb_buffer, 0, sizeof(int32_t) * reverb_buffer_size);
	state.reset();
}

bool ReverbSW::process(int *p_input, int *p_output, int p_frames, int p_stereo_stride) {
	if (!reverb_buffer || p_frames <= 0)
		return false;

	const ReverbParamsSW &p = *current_params;
	int32_t *buf = reverb_buffer;
	const unsigned int size = reverb_buffer_size;
	int lwl = state.lwl, lwr = state.lwr, rwl = state.rwl, rwr = state.rwr;
	unsigned int Offset = state.Offset;
	unsigned int max = 0;
	const int step = 1 << p_stereo_stride;

	while (p_frames > 0) {
		// Where each position lies now, and the longest run none of them
		// wraps in.
		unsigned int at[REVERB_POSITION_COUNT];
		unsigned int aSample = (unsigned int)p_frames;
		for (int i = 0; i < REVERB_POSITION_COUNT; i++) {
			unsigned int pos = Offset + p.*reverb_positions[i];
			if (pos >= size)
				pos -= size;
			at[i] = pos;
			if (size - pos < aSample)
				aSample = size - pos;
		}
		int32_t *RevaOldL = buf + at[0], *RevaOldR = buf + at[1], *RevbOldL = buf + at[2], *RevbOldR = buf + at[3];
		int32_t *LwlNew = buf + at[4], *RwrNew = buf + at[5], *Echo0L = buf + at[6], *Echo0R = buf + at[7];
		int32_t *Echo1L = buf + at[8], *Echo1R = buf + at[9], *LwlOld = buf + at[10], *RwrOld = buf + at[11];
		int32_t *LwrNew = buf + at[12], *RwlNew = buf + at[13], *Echo2L = buf + at[14], *Echo2R = buf + at[15];
		int32_t *Echo3L = buf + at[16], *Echo3R = buf + at[17], *LwrOld = buf + at[18], *RwlOld = buf + at[19];
		int32_t *RevaNewL = buf + at[20], *RevaNewR = buf + at[21], *RevbNewL = buf + at[22], *RevbNewR = buf + at[23];

		for (unsigned int c = 0; c < aSample; c++) {
			int inL = p_input[c * step] >> 8;
			int inR = p_input[c * step + 1] >> 8;
			int tL = reverb_mul(p.gInputL, inL);
			int tR = reverb_mul(p.gInputR, inR);

			lwl += reverb_mul(p.gLPF, (tL + reverb_mul(p.gWall, LwlOld[c])) - lwl);
			rwr += reverb_mul(p.gLPF, (tR + reverb_mul(p.gWall, RwrOld[c])) - rwr);
			LwlNew[c] = lwl;
			RwrNew[c] = rwr;

			lwr += reverb_mul(p.gLPF, (tL + reverb_mul(p.gWall, RwlOld[c])) - lwr);
			rwl += reverb_mul(p.gLPF, (tR + reverb_mul(p.gWall, LwrOld[c])) - rwl);
			LwrNew[c] = lwr;
			RwlNew[c] = rwl;

			int eL = reverb_mul(p.gEcho0, Echo0L[c]) + reverb_mul(p.gEcho1, Echo1L[c]) + reverb_mul(p.gEcho2, Echo2L[c]) + reverb_mul(p.gEcho3, Echo3L[c]);
			int eR = reverb_mul(p.gEcho0, Echo0R[c]) + reverb_mul(p.gEcho1, Echo1R[c]) + reverb_mul(p.gEcho2, Echo2R[c]) + reverb_mul(p.gEcho3, Echo3R[c]);

			int aL = RevaOldL[c], aR = RevaOldR[c];
			eL -= reverb_mul(p.gReva, aL);
			eR -= reverb_mul(p.gReva, aR);
			RevaNewL[c] = eL;
			RevaNewR[c] = eR;
			int fL = aL + reverb_mul(p.gReva, eL);
			int fR = aR + reverb_mul(p.gReva, eR);

			int bL = RevbOldL[c], bR = RevbOldR[c];
			fL -= reverb_mul(p.gRevb, bL);
			fR -= reverb_mul(p.gRevb, bR);
			RevbNewL[c] = fL;
			RevbNewR[c] = fR;
			int oL = bL + reverb_mul(p.gRevb, fL);
			int oR = bR + reverb_mul(p.gRevb, fR);

			max |= (unsigned int)(oL < 0 ? -(int64_t)oL : oL) | (unsigned int)(oR < 0 ? -(int64_t)oR : oR);
			// Unsigned, so that a wet value past 2^23 wraps (as the other
			// sums do) instead of overflowing.
			p_output[c * step] = (int)((uint32_t)p_output[c * step] + (uint32_t)oL * 256u);
			p_output[c * step + 1] = (int)((uint32_t)p_output[c * step + 1] + (uint32_t)oR * 256u);
		}

		Offset += aSample;
		if (Offset >= size)
			Offset -= size;
		p_input += aSample * step;
		p_output += aSample * step;
		p_frames -= aSample;
	}

	state.lwl = lwl;
	state.lwr = lwr;
	state.rwl = rwl;
	state.rwr = rwr;
	state.Offset = Offset;
	return (max & 0x7FFFFF00) != 0;
}
