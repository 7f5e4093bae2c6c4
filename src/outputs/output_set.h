// Every file one run writes, as one set: checked together before anything
// is read, created exclusively, published together at the end.
//
// Adding an output (a report, a list of unreadable sectors, ...) takes one
// call while the command line is checked, before check():
//
//     size_t report = outputs.add("report file", name);
//
// Its names (NAME and NAME.partial) are then checked against every input
// and every other output, under every spelling the platform treats as the
// same file; create(report) gives the writer (NAME.partial, held against
// other runs), and publish() renames it to NAME with the other outputs, all
// or nothing. doc/formats.md describes the sequence.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/files.h"
#include "base/output_files.h"

// The name a file has while it is written: NAME.partial, in the same folder
// so that the rename stays on one file system.
std::string partialName(const std::string& name);

class outputSet {
 public:
  // A file the run reads, which no output may lead to. what names it in
  // messages: "input" or "hash" ("... is the hash file itself").
  void addInput(const std::string& what, const std::string& path, fileId opened);
  // A file written under its partial name and renamed to name by publish().
  // noun names it in messages ("output file", "diff file"); returns its
  // number for create().
  size_t add(const std::string& noun, const std::string& name);
  // add() for an output whose name becomes known only while the run writes
  // (a further part of an image of standard input): checked as check()
  // checks every output, and on a refusal not added.
  Error addChecked(const std::string& noun, const std::string& name, size_t* output);
  // A file that serves the run only while it writes (a hash file's seal):
  // created, held and taken over under name itself, checked like the
  // partial names, never published; publish() removes it once every other
  // file has its name, and a run that fails leaves it.
  size_t addRecord(const std::string& noun, const std::string& name);
  // The case log: appended to, never replaced.
  void addLog(const std::string& path);

  // Before anything is read: every name of every output is a name the
  // platform can create (no device, no stream), leads to no input, and to
  // no other output; each file that will be replaced can be replaced now.
  Error check() const;
  // The same in two steps, for commands that check other things between:
  // the outputs added so far, and the log.
  Error checkOutputs() const;
  Error checkLog() const;

  // Creates the output's partial file exclusively and holds it until
  // publish() or the end of the run; returns its writer. A failure removes
  // the partial files this run created so far.
  std::unique_ptr<outputFile> create(size_t output, Error* err);
  // Instead of create(), to continue an interrupted run: takes over the
  // partial file of an earlier run that has ended (platform::takeOverHeld)
  // and holds it as create() does; *content reads what it holds. No
  // partial file gives nullptr and no error. A failure leaves the file as
  // it is, as it leaves every file taken over so far.
  std::unique_ptr<outputFile> takeOver(size_t output, std::unique_ptr<inputFile>* content, Error* err);
  // Instead of create(), for a file that a library makes by name (an image
  // container's segment files, in a folder this run created for them): the
  // file written at madeAt is published as the output, with the others.
  void adopt(size_t output, const std::string& madeAt);
  const std::string& name(size_t output) const { return outputs_[output].name; }
  // The identity of the file created or taken over for the output; not
  // known before.
  fileId heldId(size_t output) const;

  // The log's identity at the moment of writing, against every input,
  // every partial file and every file an output will replace.
  platform::openedCheck logCheck() const;

  // Removes every partial file this run created (never one taken over)
  // and lets go of it: for a run that ends before it has done anything.
  void discard() { removeCreated(); }

  // Renames every created file to its name; if one rename fails, the files
  // renamed before it go back to their partial names and the earlier files
  // to their names: nothing is published.
  Error publish();

 private:
  struct input {
    std::string what;
    std::string path;
    fileId id;
  };
  struct output {
    std::string noun;
    std::string name;
    std::unique_ptr<platform::heldFile> held;
    bool takenOver = false;  // an earlier run's partial file: never removed
    std::string madeAt;      // adopted: where a library wrote the file
    bool record = false;     // written under name, removed at publication
  };

  static std::string workingName(const output& out);
  static std::vector<std::string> namesOf(const output& out);

  Error checkOutput(size_t i) const;
  void removeCreated();

  std::vector<input> inputs_;
  std::vector<output> outputs_;
  std::string log_;
};
