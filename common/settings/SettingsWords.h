// The two packed 32-bit words of the settings store, decoded and composed the
// same way by the effect, the tray program, the upmix mixer and the Linux
// render tool. Portable.
#pragma once

#include <cstdint>

// PKEY_DebugMode_Settings: bit 0 debug mode on, bits 1-3 log level, bits 4-5
// log output (non-zero: log file). 0 is never stored.
struct DebugModeWord {
    std::uint32_t value = 0;

    constexpr bool DebugOn() const { return (value & 1) != 0; }
    // 6 and 7 read as 5 ("Trace").
    constexpr int Level() const
    {
        const int level = static_cast<int>((value >> 1) & 7);
        return level < 5 ? level : 5;
    }
    // 1 (log file) or 0 (debugger output), as LogSetOutput takes it.
    constexpr int Output() const { return ((value >> 4) & 3) != 0 ? 1 : 0; }

    // The word the debug options dialog writes: debug mode on, `level`
    // (0 to 5, clamped) and bit 4 for the log file.
    static constexpr DebugModeWord Compose(int level, bool logFile)
    {
        const int clamped = level < 0 ? 0 : level > 5 ? 5 : level;
        return DebugModeWord{1u + 2u * static_cast<std::uint32_t>(clamped) + (logFile ? 16u : 0u)};
    }
};

// PKEY_Upmix_Settings. Fields the dialog has no control for (bit 4, bit 7,
// bits 9-15, the output configuration) are kept as loaded.
struct UpmixSettingsWord {
    enum DecodingMode : std::uint32_t { kMusic = 2, kMovie = 3, kCustom = 7 };
    static constexpr std::uint32_t kMaxCenterWidth = 7;
    static constexpr std::uint32_t kMaxDimension = 14;
    static constexpr std::uint32_t kNeutralDimension = 7;
    static constexpr std::uint32_t kMaxOutputConfiguration = 15;

    std::uint32_t value = 0;

    constexpr bool SettingsPresent() const { return Bit(0); }
    constexpr bool UpmixDisabled() const { return Bit(1); }
    constexpr bool InvertedMatrix() const { return Bit(2); }
    constexpr bool Panorama() const { return Bit(3); }
    constexpr bool RightSurroundPolarityInverted() const { return Bit(4); }
    constexpr bool SurroundShelf() const { return Bit(5); }
    constexpr bool SubwooferPresent() const { return Bit(6); }
    constexpr bool AutobalanceDisabled() const { return Bit(8); }
    constexpr std::uint32_t OutputConfiguration() const { return Field(16); }
    constexpr std::uint32_t CenterWidth() const { return Field(20); }
    constexpr std::uint32_t Dimension() const { return Field(24); }
    constexpr std::uint32_t DecodingModeValue() const { return Field(28); }

    constexpr void SetSettingsPresent(bool on) { SetBit(0, on); }
    constexpr void SetUpmixDisabled(bool on) { SetBit(1, on); }
    constexpr void SetInvertedMatrix(bool on) { SetBit(2, on); }
    constexpr void SetPanorama(bool on) { SetBit(3, on); }
    constexpr void SetRightSurroundPolarityInverted(bool on) { SetBit(4, on); }
    constexpr void SetSurroundShelf(bool on) { SetBit(5, on); }
    constexpr void SetSubwooferPresent(bool on) { SetBit(6, on); }
    constexpr void SetAutobalanceDisabled(bool on) { SetBit(8, on); }

    // Each returns false and leaves the word unchanged for a value outside the
    // field's range (output configuration 0-15, center width 0-7, dimension
    // 0-14, decoding mode 2, 3 or 7).
    constexpr bool SetOutputConfiguration(std::uint32_t v) { return SetField(16, v, v <= kMaxOutputConfiguration); }
    constexpr bool SetCenterWidth(std::uint32_t v) { return SetField(20, v, v <= kMaxCenterWidth); }
    constexpr bool SetDimension(std::uint32_t v) { return SetField(24, v, v <= kMaxDimension); }
    constexpr bool SetDecodingMode(std::uint32_t v)
    {
        return SetField(28, v, v == kMusic || v == kMovie || v == kCustom);
    }

private:
    constexpr bool Bit(unsigned bit) const { return ((value >> bit) & 1) != 0; }
    constexpr std::uint32_t Field(unsigned shift) const { return (value >> shift) & 0xF; }
    constexpr void SetBit(unsigned bit, bool on) { value = on ? value | (1u << bit) : value & ~(1u << bit); }
    constexpr bool SetField(unsigned shift, std::uint32_t v, bool valid)
    {
        if (!valid) {
            return false;
        }
        value = (value & ~(0xFu << shift)) | (v << shift);
        return true;
    }
};
