// Where the picture and icon readers take their bytes from: an open file of
// the stack database's file layer, or bytes in memory.
#pragma once
#include <cstdint>
#include <memory>

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to count bytes at the position; answers the bytes read.
    virtual uint32_t Read(void* buffer, uint32_t count) = 0;
    // Moves the position from the start; false past the end.
    virtual bool Seek(uint32_t offset) = 0;
    virtual uint32_t Length() = 0;

    // Whether exactly count bytes could be read.
    bool ReadExactly(void* buffer, uint32_t count) { return Read(buffer, count) == count; }
};

class MemorySource : public ByteSource {
public:
    MemorySource(const uint8_t* bytes, uint32_t size) : bytes_(bytes), size_(size) {}
    uint32_t Read(void* buffer, uint32_t count) override;
    bool Seek(uint32_t offset) override;
    uint32_t Length() override { return size_; }

private:
    const uint8_t* bytes_;
    uint32_t size_;
    uint32_t pos_ = 0;
};

// An open file of the stack database's file layer (_GTN_FILEOPEN); closed
// when the source goes.
class FileSource : public ByteSource {
public:
    explicit FileSource(int16_t file) : file_(file) {}
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    uint32_t Read(void* buffer, uint32_t count) override;
    bool Seek(uint32_t offset) override;
    uint32_t Length() override;

    // Opens a counted path for reading; null when it cannot be opened.
    static std::unique_ptr<FileSource> Open(const unsigned char* path);

private:
    int16_t file_;
};

// Little-endian fields of byte blocks.
inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
