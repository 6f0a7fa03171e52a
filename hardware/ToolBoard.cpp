#include "hardware/ToolBoard.h"

#include <QFileInfo>
#include <QString>

bool ToolBoard::m_on = false;

bool ToolBoard::on()
{
    // Threads that ask first at the same time wait for the one lookup, so all get the same answer; a marker
    // created or removed later is not noticed.
    static const bool lookedUp = [] {
        m_on = QFileInfo::exists(QStringLiteral("./toolboard"));
        return true;
    }();
    Q_UNUSED(lookedUp)
    return m_on;
}
