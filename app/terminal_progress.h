#pragma once

#include <cstdio>
#include <string>

#include "views/progress.h"

namespace vistrel {

// The progress window of the command line: a one-line bar on standard error, drawn only
// when standard error is a terminal, erased when the series closes it.
class terminal_progress : public progress {
  public:
    // `label` is the view being built, read when the bar is drawn.
    terminal_progress(const std::string* label, bool enabled) : label_(label), enabled_(enabled) {}
    void set_label_source(const std::string* label) { label_ = label; }

    void set_minimum(int value) override { minimum_ = value; }
    void set_maximum(int value) override { maximum_ = value; }
    void set_position(int value) override;
    int position() const override { return position_; }
    void show() override;
    void close() override;
    // Writes a line to standard error above the bar, which is drawn again below it.
    void print_line(const std::string& line);

  private:
    void draw();

    const std::string* label_;
    bool enabled_;
    bool shown_ = false;
    int minimum_ = 0, maximum_ = 100, position_ = 0;
};

}  // namespace vistrel
