#pragma once
// A worker for tests: runs the steps a test gives it inside the worker frame, with every module operation
// and common step open to the test. Created on the main thread; the steps run on its own.

#include "records/Report.h"
#include "steps/CommonSteps.h"

#include <functional>

class ProbeThread : public CommonSteps
{
    Q_OBJECT

public:
    using Steps = std::function<bool(ProbeThread&)>;

    explicit ProbeThread(Steps steps = {});

    void setSteps(Steps steps) { m_steps = std::move(steps); }
    // What the steps returned and how long they took, in ms.
    bool result() const { return m_result; }
    double elapsed() const { return m_elapsed; }
    // For the steps: a text that a soft wait must leave as it is.
    void setError(const QString& error) { m_error = error; }

    using Thread::sendCommand;
    using Thread::waitMessage;
    using CommonSteps::ChannelsElectrodes;
    using UsualThread::className;
    using UsualThread::delay;
    using ModuleThread::newCommandIdentifier;

    using ModuleThread::hardResponse;
    using ModuleThread::info;
    using ModuleThread::smCharge;
    using ModuleThread::smRead;
    using ModuleThread::smReset;
    using ModuleThread::smSupplyVoltage;
    using ModuleThread::smWrite;
    using ModuleThread::softResponse;
    using ModuleThread::swAMOff;
    using ModuleThread::swApply;
    using ModuleThread::swBNOff;
    using ModuleThread::swConfigure;
    using ModuleThread::swOff;
    using ModuleThread::swReset;
    using ModuleThread::tcNegative;
    using ModuleThread::tcPositive;
    using ModuleThread::tcSet;
    using ModuleThread::tcStop;
    using ModuleThread::txDischarge;
    using ModuleThread::txNegative;
    using ModuleThread::txPositive;
    using ModuleThread::txRead;
    using ModuleThread::txSet;
    using ModuleThread::txStop;
    using ModuleThread::txWrite;
    using ModuleThread::rxConvert;
    using ModuleThread::rxGet;
    using ModuleThread::rxOff;
    using ModuleThread::rxRate;
    using ModuleThread::rxRate500;
    using ModuleThread::rxRead;
    using ModuleThread::rxSet;
    using ModuleThread::rxStart;
    using ModuleThread::rxStop;
    using ModuleThread::rxSwap;
    using ModuleThread::rxWrite;

    using CommonSteps::apply;
    using CommonSteps::checkHead;
    using CommonSteps::checkHub;
    using CommonSteps::checkHubs;
    using CommonSteps::makeCheck;
    using CommonSteps::makeInitAll;
    using CommonSteps::repeatedReading;
    using CommonSteps::reset;
    using CommonSteps::response;
    using CommonSteps::switchChannels;
    using CommonSteps::tctx;

protected:
    bool validateTask() override { return true; }
    bool procedure() override;
    Report& report() override { return m_report; }

private:
    // The frame asks for a report; a probe has nothing to tell in it.
    class ProbeReport : public Report
    {
    public:
        void reset() override { m_records.clear(); }
        quint8 code() const override { return 0; }
        QByteArray toByteArray() const override { return {}; }
        void fromByteArray(const QByteArray&) override {}
    };

    Steps m_steps;
    bool m_result = false;
    double m_elapsed = 0;
    ProbeReport m_report;
};
