// The console listing of `varnel --print`: what the viewer shows of a file,
// as lines of text that scripts can split on tabs. The format is described in
// the README ("Printing without a window"); keep the two in step.
//
//   file<TAB>PEM<TAB>2<TAB>/tmp/chain.pem
//   0<TAB>0<TAB>300<TAB>CERTIFICATE 1/2<TAB>
//     0<TAB>4<TAB>296<TAB>SEQUENCE<TAB>
//   ...
//   problem<TAB>error<TAB>644<TAB>trailing data<TAB>3 octets after the last complete item, ...
#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>
#include <string>

#include "model/document.h"

namespace varnel {

// The form's word in the header line: "DER", "PEM", "base64", "hex text",
// "empty file".
std::string print_form_word(InputForm form);

// The lines of one loaded document (shown): the header line, one line per
// item in tree order with the field names the definitions give, then one
// line per problem row.
std::string print_text(const Document &doc);

// Loads and prints each file in turn to `out`; a file that cannot be shown
// gets one line "varnel: <path>: <reason>" on `err`. Returns the exit
// status: 2 when some file could not be shown, else 1 when some data had
// errors, else 0 (warnings alone give 0).
int print_files(const QStringList &paths, bool encapsulation_on, std::FILE *out, std::FILE *err);

}  // namespace varnel
