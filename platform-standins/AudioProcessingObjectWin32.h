// Windows only. The COM interfaces and records through which the Windows audio
// engine drives an audio processing object, declared from their public ABI:
// interface ids, method order, calling convention and record layouts are the
// engine's, since it calls through these vtables and reads these records.
// The records of one processing call and the stream format record are the
// portable ones of AudioEngineTypes.h.
#pragma once

#include <objbase.h>
#include <mmdeviceapi.h>
#include <propsys.h>

#include <cstddef>

#include "platform-standins/AudioEngineTypesWin32.h"

// The wave format record of mmreg.h, which is left out here: its speaker
// position macros would collide with the portable channel-mask names.
struct tWAVEFORMATEX;
typedef struct tWAVEFORMATEX WAVEFORMATEX;

// 100-nanosecond units.
typedef LONGLONG HNSTIME;

// Results of the APO interfaces (facility 0x7D).
inline constexpr HRESULT APOERR_ALREADY_INITIALIZED = static_cast<HRESULT>(0x887D0001);
inline constexpr HRESULT APOERR_NOT_INITIALIZED = static_cast<HRESULT>(0x887D0002);
inline constexpr HRESULT APOERR_FORMAT_NOT_SUPPORTED = static_cast<HRESULT>(0x887D0003);
inline constexpr HRESULT APOERR_INVALID_APO_CLSID = static_cast<HRESULT>(0x887D0004);
inline constexpr HRESULT APOERR_BUFFERS_OVERLAP = static_cast<HRESULT>(0x887D0005);
inline constexpr HRESULT APOERR_ALREADY_UNLOCKED = static_cast<HRESULT>(0x887D0006);
inline constexpr HRESULT APOERR_NUM_CONNECTIONS_INVALID = static_cast<HRESULT>(0x887D0007);
inline constexpr HRESULT APOERR_INVALID_OUTPUT_MAXFRAMECOUNT = static_cast<HRESULT>(0x887D0008);
inline constexpr HRESULT APOERR_INVALID_CONNECTION_FORMAT = static_cast<HRESULT>(0x887D0009);
inline constexpr HRESULT APOERR_APO_LOCKED = static_cast<HRESULT>(0x887D000A);
inline constexpr HRESULT APOERR_INVALID_COEFFCOUNT = static_cast<HRESULT>(0x887D000B);
inline constexpr HRESULT APOERR_INVALID_COEFFICIENT = static_cast<HRESULT>(0x887D000C);
inline constexpr HRESULT APOERR_INVALID_CURVE_PARAM = static_cast<HRESULT>(0x887D000D);
inline constexpr HRESULT APOERR_INVALID_INPUTID = static_cast<HRESULT>(0x887D000E);

// u32Signature of the connection records: 'ACDS' and 'ACPS'.
inline constexpr UINT32 APO_CONNECTION_DESCRIPTOR_SIGNATURE = 0x41434453;
inline constexpr UINT32 APO_CONNECTION_PROPERTY_SIGNATURE = 0x41435053;

enum APO_FLAG {
    APO_FLAG_NONE = 0x0,
    APO_FLAG_INPLACE = 0x1,
    APO_FLAG_SAMPLESPERFRAME_MUST_MATCH = 0x2,
    APO_FLAG_FRAMESPERSECOND_MUST_MATCH = 0x4,
    APO_FLAG_BITSPERSAMPLE_MUST_MATCH = 0x8,
    APO_FLAG_MIXER = 0x10,
    APO_FLAG_DEFAULT = APO_FLAG_SAMPLESPERFRAME_MUST_MATCH | APO_FLAG_FRAMESPERSECOND_MUST_MATCH |
                       APO_FLAG_BITSPERSAMPLE_MUST_MATCH,
};

// What an APO publishes about itself. The interface list is variable-length:
// u32NumAPOInterfaces entries follow in the same allocation.
struct APO_REG_PROPERTIES {
    CLSID clsid;
    APO_FLAG Flags;
    WCHAR szFriendlyName[256];
    WCHAR szCopyrightInfo[256];
    UINT32 u32MajorVersion;
    UINT32 u32MinorVersion;
    UINT32 u32MinInputConnections;
    UINT32 u32MaxInputConnections;
    UINT32 u32MinOutputConnections;
    UINT32 u32MaxOutputConnections;
    UINT32 u32MaxInstances;
    UINT32 u32NumAPOInterfaces;
    IID iidAPOInterfaceList[1];
};

// The data of IAudioProcessingObject::Initialize.
struct APOInitBaseStruct {
    UINT32 cbSize;
    CLSID clsid;
};

struct APOInitSystemEffects {
    APOInitBaseStruct APOInit;
    IPropertyStore* pAPOEndpointProperties;
    IPropertyStore* pAPOSystemEffectsProperties;
    void* pReserved;
    IMMDeviceCollection* pDeviceCollection;
};

enum APO_CONNECTION_BUFFER_TYPE {
    APO_CONNECTION_BUFFER_TYPE_ALLOCATED = 0,
    APO_CONNECTION_BUFFER_TYPE_EXTERNAL = 1,
    APO_CONNECTION_BUFFER_TYPE_DEPENDANT = 2,
};

struct IAudioMediaType;

// One connection, as the engine describes it at LockForProcess.
struct APO_CONNECTION_DESCRIPTOR {
    APO_CONNECTION_BUFFER_TYPE Type;
    UINT_PTR pBuffer;
    UINT32 u32MaxFrameCount;
    IAudioMediaType* pFormat;
    UINT32 u32Signature;
};

struct DECLSPEC_UUID("4E997F73-B71F-4798-873B-ED7DFCF15B4D") DECLSPEC_NOVTABLE IAudioMediaType : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE IsCompressedFormat(BOOL* pfCompressed) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsEqual(IAudioMediaType* pIAudioType, DWORD* pdwFlags) = 0;
    virtual const WAVEFORMATEX* STDMETHODCALLTYPE GetAudioFormat() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetUncompressedAudioFormat(UNCOMPRESSEDAUDIOFORMAT* pUncompressedAudioFormat) = 0;
};

// IsEqual's flags.
inline constexpr DWORD AUDIOMEDIATYPE_EQUAL_FORMAT_TYPES = 0x2;
inline constexpr DWORD AUDIOMEDIATYPE_EQUAL_FORMAT_DATA = 0x4;
inline constexpr DWORD AUDIOMEDIATYPE_EQUAL_FORMAT_USER_DATA = 0x8;

struct DECLSPEC_UUID("FD7F2B29-24D0-4B5C-B177-592C39F9CA10") DECLSPEC_NOVTABLE IAudioProcessingObject : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLatency(HNSTIME* pTime) = 0;
    // The record is allocated with CoTaskMemAlloc; the caller frees it.
    virtual HRESULT STDMETHODCALLTYPE GetRegistrationProperties(APO_REG_PROPERTIES** ppRegProps) = 0;
    virtual HRESULT STDMETHODCALLTYPE Initialize(UINT32 cbDataSize, BYTE* pbyData) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsInputFormatSupported(IAudioMediaType* pOppositeFormat,
                                                             IAudioMediaType* pRequestedInputFormat,
                                                             IAudioMediaType** ppSupportedInputFormat) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsOutputFormatSupported(IAudioMediaType* pOppositeFormat,
                                                              IAudioMediaType* pRequestedOutputFormat,
                                                              IAudioMediaType** ppSupportedOutputFormat) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputChannelCount(UINT32* pu32ChannelCount) = 0;
};

struct DECLSPEC_UUID("9E1D6A6D-DDBC-4E95-A4C7-AD64BA37846C") DECLSPEC_NOVTABLE IAudioProcessingObjectRT : public IUnknown {
    virtual void STDMETHODCALLTYPE APOProcess(UINT32 u32NumInputConnections,
                                              APO_CONNECTION_PROPERTY** ppInputConnections,
                                              UINT32 u32NumOutputConnections,
                                              APO_CONNECTION_PROPERTY** ppOutputConnections) = 0;
    virtual UINT32 STDMETHODCALLTYPE CalcInputFrames(UINT32 u32OutputFrameCount) = 0;
    virtual UINT32 STDMETHODCALLTYPE CalcOutputFrames(UINT32 u32InputFrameCount) = 0;
};

struct DECLSPEC_UUID("0E5ED805-ABA6-49C3-8F9A-2B8C889C4FA8") DECLSPEC_NOVTABLE IAudioProcessingObjectConfiguration
    : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE LockForProcess(UINT32 u32NumInputConnections,
                                                     APO_CONNECTION_DESCRIPTOR** ppInputConnections,
                                                     UINT32 u32NumOutputConnections,
                                                     APO_CONNECTION_DESCRIPTOR** ppOutputConnections) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnlockForProcess() = 0;
};

// Marks a system-effect APO; no methods of its own.
struct DECLSPEC_UUID("5FA00F27-ADD6-499A-8A9D-6B98521FA75B") DECLSPEC_NOVTABLE IAudioSystemEffects : public IUnknown {};

__CRT_UUID_DECL(IAudioMediaType, 0x4E997F73, 0xB71F, 0x4798, 0x87, 0x3B, 0xED, 0x7D, 0xFC, 0xF1, 0x5B, 0x4D)
__CRT_UUID_DECL(IAudioProcessingObject, 0xFD7F2B29, 0x24D0, 0x4B5C, 0xB1, 0x77, 0x59, 0x2C, 0x39, 0xF9, 0xCA, 0x10)
__CRT_UUID_DECL(IAudioProcessingObjectRT, 0x9E1D6A6D, 0xDDBC, 0x4E95, 0xA4, 0xC7, 0xAD, 0x64, 0xBA, 0x37, 0x84, 0x6C)
__CRT_UUID_DECL(IAudioProcessingObjectConfiguration, 0x0E5ED805, 0xABA6, 0x49C3, 0x8F, 0x9A, 0x2B, 0x8C, 0x88, 0x9C,
                0x4F, 0xA8)
__CRT_UUID_DECL(IAudioSystemEffects, 0x5FA00F27, 0xADD6, 0x499A, 0x8A, 0x9D, 0x6B, 0x98, 0x52, 0x1F, 0xA7, 0x5B)

inline constexpr IID IID_IAudioMediaType = {0x4E997F73, 0xB71F, 0x4798, {0x87, 0x3B, 0xED, 0x7D, 0xFC, 0xF1, 0x5B, 0x4D}};
inline constexpr IID IID_IAudioProcessingObject = {
    0xFD7F2B29, 0x24D0, 0x4B5C, {0xB1, 0x77, 0x59, 0x2C, 0x39, 0xF9, 0xCA, 0x10}};
inline constexpr IID IID_IAudioProcessingObjectRT = {
    0x9E1D6A6D, 0xDDBC, 0x4E95, {0xA4, 0xC7, 0xAD, 0x64, 0xBA, 0x37, 0x84, 0x6C}};
inline constexpr IID IID_IAudioProcessingObjectConfiguration = {
    0x0E5ED805, 0xABA6, 0x49C3, {0x8F, 0x9A, 0x2B, 0x8C, 0x88, 0x9C, 0x4F, 0xA8}};
inline constexpr IID IID_IAudioSystemEffects = {
    0x5FA00F27, 0xADD6, 0x499A, {0x8A, 0x9D, 0x6B, 0x98, 0x52, 0x1F, 0xA7, 0x5B}};

// The layouts the engine reads; x64 and x86 differ only by pointer size.
static_assert(sizeof(APO_CONNECTION_PROPERTY) == (sizeof(void*) == 8 ? 24 : 16));
static_assert(offsetof(APO_CONNECTION_PROPERTY, u32ValidFrameCount) == sizeof(UINT_PTR));
static_assert(offsetof(APO_CONNECTION_PROPERTY, u32Signature) == sizeof(UINT_PTR) + 8);
static_assert(sizeof(UNCOMPRESSEDAUDIOFORMAT) == 36);
static_assert(offsetof(UNCOMPRESSEDAUDIOFORMAT, fFramesPerSecond) == 28);
static_assert(sizeof(APOInitBaseStruct) == 20);
static_assert(sizeof(APOInitSystemEffects) == (sizeof(void*) == 8 ? 56 : 36));
static_assert(offsetof(APOInitSystemEffects, pDeviceCollection) == (sizeof(void*) == 8 ? 48 : 32));
static_assert(sizeof(APO_CONNECTION_DESCRIPTOR) == (sizeof(void*) == 8 ? 40 : 20));
static_assert(offsetof(APO_CONNECTION_DESCRIPTOR, pFormat) == (sizeof(void*) == 8 ? 24 : 12));
static_assert(offsetof(APO_REG_PROPERTIES, u32MajorVersion) == 20 + 2 * 256 * 2);
static_assert(offsetof(APO_REG_PROPERTIES, iidAPOInterfaceList) == 20 + 2 * 256 * 2 + 8 * 4);
static_assert(sizeof(APO_REG_PROPERTIES) == 20 + 2 * 256 * 2 + 8 * 4 + 16);
static_assert(sizeof(APO_FLAG) == 4 && sizeof(APO_CONNECTION_BUFFER_TYPE) == 4);
