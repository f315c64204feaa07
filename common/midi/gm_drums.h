#pragma once

// General MIDI percussion key numbers (channel 9), the drum notes both programs speak.
namespace tarvelo::gm {

// The channel whose notes are percussion (channel 10 as musicians count).
inline constexpr int DRUM_CHANNEL = 9;

inline constexpr int ACOUSTIC_BASS_DRUM = 35;
inline constexpr int BASS_DRUM_1 = 36;
inline constexpr int SIDE_STICK = 37;
inline constexpr int ACOUSTIC_SNARE = 38;
inline constexpr int HAND_CLAP = 39;
inline constexpr int ELECTRIC_SNARE = 40;
inline constexpr int LOW_FLOOR_TOM = 41;
inline constexpr int CLOSED_HI_HAT = 42;
inline constexpr int HIGH_FLOOR_TOM = 43;
inline constexpr int PEDAL_HI_HAT = 44;
inline constexpr int LOW_TOM = 45;
inline constexpr int OPEN_HI_HAT = 46;
inline constexpr int LOW_MID_TOM = 47;
inline constexpr int HI_MID_TOM = 48;
inline constexpr int CRASH_CYMBAL_1 = 49;
inline constexpr int HIGH_TOM = 50;
inline constexpr int RIDE_CYMBAL_1 = 51;
inline constexpr int CHINESE_CYMBAL = 52;
inline constexpr int RIDE_BELL = 53;
inline constexpr int TAMBOURINE = 54;
inline constexpr int SPLASH_CYMBAL = 55;
inline constexpr int COWBELL = 56;
inline constexpr int CRASH_CYMBAL_2 = 57;
inline constexpr int VIBRASLAP = 58;
inline constexpr int RIDE_CYMBAL_2 = 59;

// Below the General MIDI range, as electronic kits send them: the hi-hat's edge zones.
inline constexpr int CLOSED_HI_HAT_EDGE = 22;
inline constexpr int OPEN_HI_HAT_EDGE = 26;

} // namespace tarvelo::gm
