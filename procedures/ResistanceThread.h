#pragma once
// The contact-resistance worker: drives test pulses through the electrode and two or four partners on its
// hub and reports the lowest pair resistance. Built on the main thread, run on its own.

#include "hardware/Worker.h"
#include "records/ResistanceReport.h"
#include "records/ResistanceTask.h"
#include "steps/CommonSteps.h"

#include <QPair>
#include <QVector>

class ResistanceThread : public Worker<CommonSteps, ResistanceTask, ResistanceReport>
{
    Q_OBJECT

public:
    ResistanceThread(const ResistanceTask& task, QObject* parent);

protected:
    bool validateTask() override;
    bool procedure() override;

private:
    using Pairs = QVector<QPair<quint8, quint8>>;

    // The pairs of the electrode in measuring order, the lower electrode first in each.
    static Pairs pairs(quint8 electrode);
    // The lowest resistance over the pairs goes into the report, also when a pair fails.
    bool measurePairs(quint8 hub, const Pairs& pairs);
    bool measurePair(quint8 hub, const QPair<quint8, quint8>& pair, float& resistance);

};
