// A console reporter that keeps each benchmark's median (of its repetitions)
// so that a program can print how it compares with its peer after the table.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians_[run.run_name.function_name + run.run_name.args] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The median of a benchmark in its time unit; 0 when it did not run.
    double Median(const std::string& name) const {
        auto it = medians_.find(name);
        return it == medians_.end() ? 0 : it->second;
    }
    // "name: median unit, peer median unit: ratio r" when both ran.
    void PrintRatio(const std::string& name, const std::string& peer, const char* unit, double scale = 1) const {
        const double ours = Median(name) * scale;
        const double theirs = Median(peer) * scale;
        if (ours > 0 && theirs > 0)
            std::printf("%s: %.2f %s, %s %.2f %s: ratio %.2f\n", name.c_str(), ours, unit, peer.c_str(), theirs,
                        unit, ours / theirs);
    }

private:
    std::map<std::string, double> medians_;
};
