#include "server/Core.h"

#include "hardware/Hardware.h"
#include "hardware/Hubs.h"
#include "records/CancelReport.h"
#include "records/ErrorReport.h"
#include "records/Task.h"
#include "server/ThreadDeleter.h"

#include <QCanBus>
#include <QCanBusDevice>
#include <QDebug>

namespace {
constexpr quint8 CancelCode = 0;

const QString PluginName = QStringLiteral("socketcan");
const QString InterfaceName = QStringLiteral("can0");
} // namespace

Core::Core(QObject* parent)
    : QObject(parent)
    , m_threadDeleter(new ThreadDeleter(this))
{
    m_canBusDevice = QCanBus::instance()->createDevice(PluginName, InterfaceName);
    if (m_canBusDevice == nullptr) {
        qWarning().noquote() << "Core::Core, !(m_canBusDevice != nullptr)";
    } else {
        m_canBusDevice->setParent(this);
        if (!m_canBusDevice->connectDevice())
            qWarning().noquote() << "Core::Core, !m_canBusDevice->connectDevice()";
    }
    Hubs::instance()->setHubs(1);
}

void Core::performTask(const Task* task)
{
    const quint8 taskCode = task->code();
    if (taskCode == CancelCode) {
        CancelReport report;
        report.setIdentifier(task->identifier());
        emit s_report(&report);
        return;
    }

    auto refuse = [&](const QString& errorString) {
        ErrorReport report;
        report.setIdentifier(task->identifier());
        report.setErrorString(errorString);
        emit s_report(&report);
    };

    if (m_canBusDevice == nullptr || m_canBusDevice->state() != QCanBusDevice::ConnectedState) {
        refuse(Hardware::ServerSide::Error::CanNotAccessDataBus()
               + QStringLiteral("\nCore::performTask, taskCode == %1, nullptr == m_canBusDevice || "
                                "m_canBusDevice->state() != QCanBusDevice::ConnectedState")
                     .arg(taskCode));
        return;
    }

    m_identifier = task->identifier();
    // No worker exists for any code yet.
    emitErrorReport(Hardware::ServerSide::Error::InvalidTask()
                    + QStringLiteral("\nCore::performTask, taskCode == %1").arg(taskCode));
}

void Core::emitErrorReport(const QString& errorString)
{
    ErrorReport report;
    report.setIdentifier(m_identifier);
    report.setErrorString(errorString);
    emit s_report(&report);
}
