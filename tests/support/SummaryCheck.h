#pragma once
#include <QStringList>
#include <gtest/gtest.h>

// After every test, the monthly summaries of each company copy the test made are recounted from
// the rows they sum: whatever the test wrote, saved, cancelled or left half-done by a killed
// workstation, each summary must still agree. A copy that cannot be opened (still held by a
// server) is passed over. The disagreements found are kept for the end of the run.
class SummaryCheck : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo& test) override;
    // Prints the disagreements; true when there were none.
    bool report() const;

private:
    QStringList failures_;
};
