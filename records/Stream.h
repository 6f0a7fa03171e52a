#pragma once
// The body codec of every record: Qt's operators write, and reading goes element by element, so that a count
// from the network never makes the reader allocate ahead of the bytes that have arrived. Stateless; any thread.

#include "records/Customize.h"

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVector>

#include <type_traits>

class HubElectrode;
class SensorsData;

class Stream
{
public:
    Stream() = delete;

    // One body: the fields one after the other in their byte forms, on a prepared stream.
    template <typename... Fields>
    static QByteArray encode(const Fields&... fields);

    // Reads every field whatever happens; the stream's status is never consulted, so a field that lies
    // beyond the body's end reads as zero, false or empty, and bytes after the last field are ignored.
    template <typename... Fields>
    static void decode(const QByteArray& body, Fields&... fields);

    // Qt's readers for these types read only what a value holds (a string or byte array at most
    // a bounded block ahead of its bytes).
    static void read(QDataStream& stream, bool& value) { stream >> value; }
    static void read(QDataStream& stream, qint8& value) { stream >> value; }
    static void read(QDataStream& stream, quint8& value) { stream >> value; }
    static void read(QDataStream& stream, qint16& value) { stream >> value; }
    static void read(QDataStream& stream, quint16& value) { stream >> value; }
    static void read(QDataStream& stream, qint32& value) { stream >> value; }
    static void read(QDataStream& stream, quint32& value) { stream >> value; }
    static void read(QDataStream& stream, float& value) { stream >> value; }
    static void read(QDataStream& stream, QString& value) { stream >> value; }
    static void read(QDataStream& stream, QByteArray& value) { stream >> value; }
    static void read(QDataStream& stream, HubElectrode& value);
    static void read(QDataStream& stream, SensorsData& value);

    template <typename Enum, typename = std::enable_if_t<std::is_enum_v<Enum>>>
    static void read(QDataStream& stream, Enum& value);

    template <typename First, typename Second>
    static void read(QDataStream& stream, QPair<First, Second>& pair);

    // Containers: the count, then element by element with nothing reserved; an element that fails
    // empties the container and ends it, and the stream goes on with the next field.
    template <typename T>
    static void read(QDataStream& stream, QList<T>& list);
    template <typename T>
    static void read(QDataStream& stream, QVector<T>& vector);
    template <typename T>
    static void read(QDataStream& stream, QSet<T>& set);
    // A repeated key keeps both entries, the later one first.
    template <typename Key, typename T>
    static void read(QDataStream& stream, QMap<Key, T>& map);

private:
    // Each container starts from a clean status and hands an earlier failure back when it is done,
    // so that a failure before it neither spoils it nor gets lost.
    class StatusSaver
    {
    public:
        explicit StatusSaver(QDataStream& stream);
        ~StatusSaver();
        StatusSaver(const StatusSaver&) = delete;
        StatusSaver& operator=(const StatusSaver&) = delete;

    private:
        QDataStream& m_stream;
        const QDataStream::Status m_status;
    };

    template <typename Container>
    static void readSequence(QDataStream& stream, Container& container);
};

template <typename... Fields>
QByteArray Stream::encode(const Fields&... fields)
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    Customize::customizeDataStream(&stream);
    (stream << ... << fields);
    return body;
}

template <typename... Fields>
void Stream::decode(const QByteArray& body, Fields&... fields)
{
    QDataStream stream(body);
    Customize::customizeDataStream(&stream);
    (read(stream, fields), ...);
}

template <typename Enum, typename>
void Stream::read(QDataStream& stream, Enum& value)
{
    std::underlying_type_t<Enum> number = 0;
    read(stream, number);
    value = static_cast<Enum>(number);
}

template <typename First, typename Second>
void Stream::read(QDataStream& stream, QPair<First, Second>& pair)
{
    read(stream, pair.first);
    read(stream, pair.second);
}

template <typename T>
void Stream::read(QDataStream& stream, QList<T>& list)
{
    readSequence(stream, list);
}

template <typename T>
void Stream::read(QDataStream& stream, QVector<T>& vector)
{
    readSequence(stream, vector);
}

template <typename T>
void Stream::read(QDataStream& stream, QSet<T>& set)
{
    readSequence(stream, set);
}

template <typename Key, typename T>
void Stream::read(QDataStream& stream, QMap<Key, T>& map)
{
    const StatusSaver saver(stream);
    map.clear();
    quint32 count = 0;
    read(stream, count);
    // Every entry takes at least one byte, so a count beyond the body ends at its first failed read.
    for (quint32 i = 0; i < count; ++i) {
        Key key{};
        T value{};
        read(stream, key);
        read(stream, value);
        if (stream.status() != QDataStream::Ok) {
            map.clear();
            return;
        }
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        map.insertMulti(key, value);
        QT_WARNING_POP
    }
}

template <typename Container>
void Stream::readSequence(QDataStream& stream, Container& container)
{
    const StatusSaver saver(stream);
    container.clear();
    quint32 count = 0;
    read(stream, count);
    // No reserve: every element takes at least one byte, so a count beyond the body ends at its first
    // failed read instead of allocating for elements that never come.
    for (quint32 i = 0; i < count; ++i) {
        typename Container::value_type element{};
        read(stream, element);
        if (stream.status() != QDataStream::Ok) {
            container.clear();
            return;
        }
        container << element;
    }
}
