/*
 * Renders a file-upload form together with its browser-side checks, and sends the chosen files by
 * POST to /vexlo/upload for the page's web form. The same settings (allowed types, maximum number
 * of files, size per file and in total, in megabytes) feed both the page's script and Limits,
 * which gives them in bytes. Rendering registers the item with its base class, and the destructor
 * removes it. SetAllowedFileTypesText turns a comma-separated text into the lowercase list of
 * extensions that both sides compare against.
 */
#include "vexlo/Vexlo.Item.HTML.Upload.h"

#include "orvane/controls/Orvane.Forms.h"
#include "orvane/server/Orvane.Util.h"
#include "vexlo/Vexlo.BaseClass.h"

namespace vexlo {

namespace {

// A text inside single quotes of a script, also safe inside the page's
// <script> element.
std::string SingleQuoted(const std::string& AText) {
  // '<' becomes \x3C, so a "</script>" in the text cannot end the element. Quotes, backslashes and
  // line breaks are escaped so the literal stays one string.
  std::string out = "'";
  for (char c : AText) {
    switch (c) {
      case '\'':
        out += "\\'";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '<':
        out += "\\x3C";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out + "'";
}

std::string AsciiLower(std::string AText) {
  // Only ASCII letters change; the bytes of other characters are kept as they are.
  for (char& c : AText)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return AText;
}

std::string Trimmed(const std::string& AText) {
  // An empty or all-whitespace text gives ""; " .pdf \n" gives ".pdf".
  size_t b = AText.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  return AText.substr(b, AText.find_last_not_of(" \t\r\n") - b + 1);
}

}  // namespace

TVexloItemHTMLUpload::TVexloItemHTMLUpload(TVexloClass* ABaseClass) : TVexloItem(ABaseClass) {}

TVexloItemHTMLUpload::~TVexloItemHTMLUpload() {
  // Undoes the SetUploadItem that RenderHTML performs.
  if (FBaseClass) FBaseClass->ForgetUploadItem(this);
}

std::string TVexloItemHTMLUpload::AllowedFileTypesToInput() const {
  // With no types there is no accept attribute, so the browser offers any file. Types pdf and png
  // give accept=".pdf, .png".
  if (FAllowedFileTypes.Count() == 0) return "";
  std::string list;
  for (const std::string& type : FAllowedFileTypes.Lines())
    list += (list.empty() ? "." : ", .") + type;
  return "accept=\"" + orvane::HTMLEscape(list) + "\"";
}

std::string TVexloItemHTMLUpload::AllowedFileTypesToJSVar() const {
  std::string list;
  for (const std::string& type : FAllowedFileTypes.Lines())
    list += (list.empty() ? "" : ", ") + SingleQuoted(type);
  return list;
}

std::string TVexloItemHTMLUpload::MaxFilesToInput() const {
  // A value of 1 gives a single-file picker; any other value, 0 included, allows several files.
  return FMaxFiles == 1 ? "" : "multiple";
}

orvane::TOrvaneUploadLimits TVexloItemHTMLUpload::Limits() const {
  orvane::TOrvaneUploadLimits limits;
  limits.MaxFiles = FMaxFiles;
  // The value is widened before the multiplication so that large megabyte counts do not overflow
  // int; 5 becomes 5242880 bytes.
  limits.MaxFileSize = static_cast<uint64_t>(FMaxFileSize) * 1024 * 1024;
  limits.MaxUploadSize = static_cast<uint64_t>(FMaxUploadSize) * 1024 * 1024;
  for (const std::string& type : FAllowedFileTypes.Lines())
    limits.AllowedFileTypes.push_back(AsciiLower(type));
  limits.FileTooLargeMessage = FMaxFileSizeMessage;
  return limits;
}

void TVexloItemHTMLUpload::RenderHTML() {
  // The web form of the page the files are sent from (a nested form's page
  // is its host's); the page's session goes in the request's headers.
  std::string formUUID;
  TVexloClass* page = FBaseClass;
  while (page && page->VexloOwner()) page = page->VexloOwner();
  if (page)
    if (orvane::TOrvaneForm* form = page->GetFormObject()) formUUID = form->GetFormUUID();
  // The item registers itself with its base class on every render.
  if (FBaseClass) FBaseClass->SetUploadItem(this);

  const std::string caption = orvane::HTMLEscape(FCaptionUpload);
  const std::string input =
      "<input type=\"file\" class=\"form-control\" id=\"fileInput\" "
      "name=\"fileInput\" " +
      MaxFilesToInput() + " " + AllowedFileTypesToInput();
  Write("<form id=\"uploadForm\" enctype=\"multipart/form-data\">");
  Write("  <div class=\"input-group\">");
  // When the input is hidden, a label tied to it by for="fileInput" opens the file picker, because
  // a click on a label activates its input.
  if (FInputVisible) {
    // A file input shown is named for assistive technology.
    Write("    " + input + " aria-label=\"Escolher arquivo\">");
  } else {
    Write("    " + input + " style=\"display: none;\">");
    Write(
        "    <label for=\"fileInput\" class=\"btn btn-primary rounded-0\" "
        "id=\"fileInputButton\"><i class=\"fe-upload fa fa-upload me-2\" "
        "aria-hidden=\"true\"></i>" +
        caption + "</label>");
  }
  Write("    <div class=\"mx-1\"></div>");
  if (FButtonCleanVisible) {
    Write(
        "    <button type=\"button\" class=\"btn btn-secondary rounded-0\" "
        "id=\"clearButton\"><i class=\"fe fe-x fa fa-x me-2\" "
        "aria-hidden=\"true\"></i>Limpar</button>");
    Write("    <div class=\"mx-1\"></div>");
  }
  // The upload button is always written, even when hidden, so that the change handler below can
  // click it.
  Write(std::string("    <button type=\"button\" class=\"btn btn-primary\" id=\"uploadButton\"") +
        (FButtonUploadVisible ? "" : " style=\"display: none;\"") +
        "><i class=\"fe-upload fa fa-upload me-2\" aria-hidden=\"true\"></i>" + caption +
        "</button>");
  Write("  </div>");
  Write("</form>");
  Write("<script>");
  Write("$(document).ready(function(){");
  Write("  var allowedFileTypes = [" + AllowedFileTypesToJSVar() + "];");
  Write("  var maxFileCount = " + std::to_string(FMaxFiles) + ";");
  // The script converts megabytes the same way Limits does. A limit of 0 turns its check off,
  // because each test requires a value above 0.
  Write("  var maxFileSizePerFile = " + std::to_string(FMaxFileSize) + " * 1024 * 1024;");
  Write("  var maxTotalFileSize = " + std::to_string(FMaxUploadSize) + " * 1024 * 1024;");
  Write("  function uploadError(text) {");
  Write("    Swal.fire({ icon: \"error\", title: \"Oops...\", text: text });");
  Write("  }");
  if (FButtonCleanVisible) {
    Write("  $('#clearButton').on('click', function () {");
    Write("    $('#fileInput').val('');");
    Write("  });");
  }
  // With no visible upload button, choosing files sends them at once.
  if (!FButtonUploadVisible) {
    Write("  $('#fileInput').on('change', function () {");
    Write("    $('#uploadButton').click();");
    Write("  });");
  }
  Write("  $('#uploadButton').on('click', function () {");
  Write("    var files = $('#fileInput')[0].files;");
  // The checks stop at the first failure, so only one error is shown per attempt.
  Write("    if (!files || files.length === 0) {");
  Write("      uploadError(\"Selecione um ou mais arquivos para enviar.\");");
  Write("      return;");
  Write("    }");
  Write("    if (maxFileCount > 0 && files.length > maxFileCount) {");
  Write("      uploadError(`Você pode selecionar no máximo ${maxFileCount} arquivos.`);");
  Write("      return;");
  Write("    }");
  Write("    var totalSize = 0;");
  Write("    for (var i = 0; i < files.length; i++) {");
  Write("      totalSize += files[i].size;");
  Write("      if (maxFileSizePerFile > 0 && files[i].size > maxFileSizePerFile) {");
  if (FMaxFileSizeMessage.empty())
    Write("        uploadError(`O arquivo ${files[i].name} excede o tamanho máximo permitido.`);");
  else
    Write("        uploadError(" + SingleQuoted(FMaxFileSizeMessage) + ");");
  Write("        return;");
  Write("      }");
  // The extension is the text after the last dot, lowercased: "Report.PDF" gives "pdf", and a name
  // without a dot gives the whole name.
  Write("      var fileType = files[i].name.split('.').pop().toLowerCase();");
  Write("      if (allowedFileTypes.length > 0 && allowedFileTypes.indexOf(fileType) < 0) {");
  Write("        uploadError(`O tipo de arquivo do arquivo ${files[i].name} não é permitido.`);");
  Write("        return;");
  Write("      }");
  Write("    }");
  Write("    if (maxTotalFileSize > 0 && totalSize > maxTotalFileSize) {");
  Write(
      "      uploadError(\"O tamanho total dos arquivos selecionados excede o limite "
      "permitido.\");");
  Write("      return;");
  Write("    }");
  Write("    var formData = new FormData($('#uploadForm')[0]);");
  // The lock is released in both the success and the error callback.
  Write("    LockThreadClient();");
  Write("    $.ajax({");
  Write("      url: \"/vexlo/upload?FormUUID=" + formUUID + "\",");
  Write("      headers: OrvaneCredentialHeaders(),");
  Write("      type: \"POST\",");
  Write("      data: formData,");
  Write("      processData: false,");
  Write("      contentType: false,");
  Write("      success: function () {");
  // Clicks the clear button so the input is emptied after a successful upload.
  if (FButtonCleanVisible) Write("        $('#clearButton').click();");
  Write("        UnLockThreadClient();");
  if (FShowFinishMessage)
    Write("        Swal.fire({ icon: \"success\", text: \"Arquivos enviados com sucesso!\" });");
  Write("      },");
  Write("      error: function (xhr) {");
  Write("        UnLockThreadClient();");
  // The server's reason when it refused the files, else the general one.
  Write("        var reason = xhr && xhr.status >= 400 && xhr.status < 500 && xhr.responseText;");
  Write("        uploadError(reason || \"Erro ao enviar os arquivos.\");");
  Write("      }");
  Write("    });");
  Write("  });");
  Write("});");
  Write("</script>");
}

void SetAllowedFileTypesText(IVexloItemHTMLInput& AItem, const std::string& AText) {
  core::TStrings& types = AItem.AllowedFileTypes();
  types.Clear();
  // A text of "*" alone leaves the list empty, which allows any type.
  if (Trimmed(AText) == "*") return;
  size_t start = 0;
  for (;;) {
    size_t comma = AText.find(',', start);
    std::string type = Trimmed(
        AText.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    // One leading dot is dropped and empty pieces are skipped: " .PDF, png,,.Jpg" gives pdf, png
    // and jpg.
    if (!type.empty() && type[0] == '.') type.erase(0, 1);
    if (!type.empty()) types.Add(AsciiLower(type));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

}  // namespace vexlo
