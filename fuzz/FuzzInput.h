#pragma once
// Reads a fuzz input from the front, field by field; past the end every field reads as zero or empty, so
// that any input is a whole case. The seed writer lays its fields out in the same order, big-endian.

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

class FuzzInput
{
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool atEnd() const { return m_position >= m_size; }
    size_t left() const { return m_size - m_position; }

    quint8 byte() { return atEnd() ? 0 : m_data[m_position++]; }
    quint16 u16() { return quint16((byte() << 8) | byte()); }
    quint32 u32() { return (quint32(u16()) << 16) | u16(); }
    QByteArray bytes(size_t count)
    {
        const size_t taken = count < left() ? count : left();
        const QByteArray result(reinterpret_cast<const char*>(m_data + m_position), int(taken));
        m_position += taken;
        return result;
    }
    QByteArray rest() { return bytes(left()); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

// The server receive target's input: operations until the end, each a byte (modulo Operations) and its
// fields: raw bytes (count byte, bytes); a task record (code, u16 count, body) with its digest; the same
// with a broken digest; a delimiter alone; a chunk boundary here; a record whose digest holds but whose
// payload is malformed (a byte choosing the kind modulo Malformations, then the kind's fields).
enum class Operation : quint8 { Raw, Record, BrokenRecord, Delimiter, Cut, Malformed };
constexpr int Operations = int(Operation::Malformed) + 1;

// The malformed payloads: empty; a task payload (code, u16 count, body) cut short by 1 + a byte (modulo
// its size) bytes; a whole task record (code, u16 count, body) with bytes (count byte, bytes) between its
// digest and its delimiter.
enum class Malformation : quint8 { Empty, Short, Trailing };
constexpr int Malformations = int(Malformation::Trailing) + 1;

// The writer's side of the same layout.
inline void putU16(QByteArray& out, quint16 value)
{
    out.append(char(value >> 8)).append(char(value & 0xff));
}

inline void putU32(QByteArray& out, quint32 value)
{
    putU16(out, quint16(value >> 16));
    putU16(out, quint16(value & 0xffff));
}
