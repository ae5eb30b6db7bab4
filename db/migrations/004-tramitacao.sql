/* The ombudsman's work on a request: its full text and the answer, the
   deadline for the answer, who brought it (identified, confidential or
   anonymous) and the history of what was done with it.

   The rules that guard the data live here, so that both modes and every
   other path obey them:
   - the answer is due 30 days after registration (60 once extended); the
     due date is always computed, never written by a client;
   - one extension, which needs a justification and is never undone;
   - an anonymous request has no person, every other one has one;
   - only an account whose profile may see confidential requesters may
     make a confidential request non-confidential or change its person;
   - every change of situation, unit, due date, answer and identification
     leaves a row in TRAMITACAO, with the time, the account the writing
     attachment works for (context variable TAMBLO_ID_CONTA) and the note
     the clerk gave with the change (NOTA_TRAMITACAO, which is never kept
     in the request itself);
   - TRAMITACAO rows are never changed or deleted. */

/* Requests in a situation that counts as concluded have no running deadline. */
ALTER TABLE SITUACAO ADD CONCLUIDA SMALLINT DEFAULT 0 NOT NULL;

ALTER TABLE SOLICITACAO ADD DETALHAMENTO VARCHAR(10000);
ALTER TABLE SOLICITACAO ADD RESPOSTA VARCHAR(10000);
ALTER TABLE SOLICITACAO ADD IDENTIFICACAO VARCHAR(20) DEFAULT 'Identificada' NOT NULL;
ALTER TABLE SOLICITACAO ADD PRORROGADA SMALLINT DEFAULT 0 NOT NULL;
ALTER TABLE SOLICITACAO ADD JUSTIFICATIVA_PRORROGACAO VARCHAR(1000);
ALTER TABLE SOLICITACAO ADD PRAZO_RESPOSTA DATE;
ALTER TABLE SOLICITACAO ADD NOTA_TRAMITACAO VARCHAR(1000);
/* An anonymous request names nobody. */
ALTER TABLE SOLICITACAO ALTER ID_USUARIO DROP NOT NULL;
ALTER TABLE SOLICITACAO ADD CONSTRAINT CK_SOLICITACAO_IDENTIFICACAO
  CHECK (IDENTIFICACAO IN ('Identificada', 'Sigilosa', 'Anônima'));
COMMIT;

UPDATE SOLICITACAO SET PRAZO_RESPOSTA = CAST(DATA_SOLICITACAO AS DATE) + 30;
COMMIT;

/* "Vencidas": the list asks for the requests whose deadline has passed. */
CREATE INDEX IX_SOLICITACAO_PRAZO ON SOLICITACAO (PRAZO_RESPOSTA);

CREATE TABLE TRAMITACAO (
  ID_TRAMITACAO   BIGINT NOT NULL,
  ID_SOLICITACAO  BIGINT NOT NULL,
  DATA_HORA       TIMESTAMP NOT NULL,
  ID_CONTA        BIGINT,
  EVENTO          VARCHAR(30) NOT NULL,
  DE              VARCHAR(10000),
  PARA            VARCHAR(10000),
  NOTA            VARCHAR(1000),
  CONSTRAINT PK_TRAMITACAO PRIMARY KEY (ID_TRAMITACAO)
);
CREATE INDEX IX_TRAMITACAO_SOLICITACAO ON TRAMITACAO (ID_SOLICITACAO, ID_TRAMITACAO);

CREATE GENERATOR GEN_TRAMITACAO;

CREATE EXCEPTION EX_TRAMITACAO 'Operação recusada';
COMMIT;

SET TERM ^ ;

/* The application's rows carry the server's time and the attachment's
   account, whatever the client sent. A row written with no account set
   (the demo data, an administrator's script) keeps the time it gives. */
CREATE TRIGGER TRG_TRAMITACAO_BI FOR TRAMITACAO ACTIVE BEFORE INSERT POSITION 0 AS
  DECLARE conta VARCHAR(255);
BEGIN
  IF (NEW.ID_TRAMITACAO IS NULL) THEN NEW.ID_TRAMITACAO = GEN_ID(GEN_TRAMITACAO, 1);
  conta = RDB$GET_CONTEXT('USER_SESSION', 'TAMBLO_ID_CONTA');
  IF (conta IS NOT NULL) THEN
  BEGIN
    NEW.ID_CONTA = CAST(conta AS BIGINT);
    NEW.DATA_HORA = CURRENT_TIMESTAMP;
  END
  IF (NEW.DATA_HORA IS NULL) THEN NEW.DATA_HORA = CURRENT_TIMESTAMP;
END^

CREATE TRIGGER TRG_TRAMITACAO_BUD FOR TRAMITACAO ACTIVE BEFORE UPDATE OR DELETE POSITION 0 AS
BEGIN
  EXCEPTION EX_TRAMITACAO 'A tramitação de uma solicitação não pode ser alterada nem excluída';
END^

/* The rules of the request's own columns. */
CREATE TRIGGER TRG_SOLICITACAO_REGRAS FOR SOLICITACAO ACTIVE BEFORE INSERT OR UPDATE POSITION 5 AS
  DECLARE conta VARCHAR(255);
  DECLARE pode SMALLINT;
BEGIN
  IF (NEW.IDENTIFICACAO = 'Anônima') THEN
    NEW.ID_USUARIO = NULL;
  ELSE IF (NEW.ID_USUARIO IS NULL) THEN
    EXCEPTION EX_TRAMITACAO 'Campo ''Usuário'' deve ter um valor';

  IF (UPDATING) THEN
  BEGIN
    IF (OLD.PRORROGADA = 1) THEN
    BEGIN
      IF (NEW.PRORROGADA <> 1) THEN
        EXCEPTION EX_TRAMITACAO 'A prorrogação do prazo não pode ser desfeita';
      NEW.JUSTIFICATIVA_PRORROGACAO = OLD.JUSTIFICATIVA_PRORROGACAO;
    END
    IF (OLD.IDENTIFICACAO = 'Sigilosa' AND (NEW.IDENTIFICACAO <> 'Sigilosa' OR
        NEW.ID_USUARIO IS DISTINCT FROM OLD.ID_USUARIO)) THEN
    BEGIN
      conta = RDB$GET_CONTEXT('USER_SESSION', 'TAMBLO_ID_CONTA');
      IF (conta IS NOT NULL) THEN
      BEGIN
        pode = 0;
        SELECT P.PODE_VER_SIGILOSAS FROM CONTA C JOIN PERFIL P ON P.ID_PERFIL = C.ID_PERFIL
          WHERE C.ID_CONTA = CAST(:conta AS BIGINT) INTO :pode;
        IF (COALESCE(pode, 0) <> 1) THEN
          EXCEPTION EX_TRAMITACAO 'Seu perfil não permite esta operação.';
      END
    END
  END
  IF (NEW.PRORROGADA NOT IN (0, 1)) THEN NEW.PRORROGADA = 1;
  IF (NEW.PRORROGADA = 1 AND TRIM(COALESCE(NEW.JUSTIFICATIVA_PRORROGACAO, '')) = '') THEN
    EXCEPTION EX_TRAMITACAO 'Informe a justificativa da prorrogação do prazo';
  NEW.PRAZO_RESPOSTA = CAST(NEW.DATA_SOLICITACAO AS DATE) + IIF(NEW.PRORROGADA = 1, 60, 30);
END^

/* The history of a change, written before the row is (the key is known:
   it is assigned at position 0), so a refused change leaves none. */
CREATE TRIGGER TRG_SOLICITACAO_TRAMITACAO FOR SOLICITACAO ACTIVE BEFORE UPDATE POSITION 20 AS
  DECLARE de VARCHAR(100);
  DECLARE para VARCHAR(100);
  DECLARE nota VARCHAR(1000);
BEGIN
  nota = NULLIF(TRIM(NEW.NOTA_TRAMITACAO), '');
  NEW.NOTA_TRAMITACAO = NULL;

  IF (NEW.ID_SITUACAO IS DISTINCT FROM OLD.ID_SITUACAO) THEN
  BEGIN
    de = NULL; para = NULL;
    SELECT NOME_SITUACAO FROM SITUACAO WHERE ID_SITUACAO = OLD.ID_SITUACAO INTO :de;
    SELECT NOME_SITUACAO FROM SITUACAO WHERE ID_SITUACAO = NEW.ID_SITUACAO INTO :para;
    INSERT INTO TRAMITACAO (ID_SOLICITACAO, EVENTO, DE, PARA, NOTA)
    VALUES (NEW.ID_SOLICITACAO, 'Situação', :de, :para, :nota);
  END

  IF (NEW.ID_UNIDADE IS DISTINCT FROM OLD.ID_UNIDADE) THEN
  BEGIN
    de = NULL; para = NULL;
    SELECT NOME_UNIDADE FROM UNIDADE WHERE ID_UNIDADE = OLD.ID_UNIDADE INTO :de;
    SELECT NOME_UNIDADE FROM UNIDADE WHERE ID_UNIDADE = NEW.ID_UNIDADE INTO :para;
    INSERT INTO TRAMITACAO (ID_SOLICITACAO, EVENTO, DE, PARA, NOTA)
    VALUES (NEW.ID_SOLICITACAO, 'Unidade', :de, :para, :nota);
  END

  /* An extension's note is its justification (the clerk's note goes with
     the other changes of the save). */
  IF (NEW.PRAZO_RESPOSTA IS DISTINCT FROM OLD.PRAZO_RESPOSTA) THEN
    INSERT INTO TRAMITACAO (ID_SOLICITACAO, EVENTO, DE, PARA, NOTA)
    VALUES (NEW.ID_SOLICITACAO, IIF(NEW.PRORROGADA = 1 AND OLD.PRORROGADA = 0, 'Prorrogação', 'Prazo'),
            LPAD(EXTRACT(DAY FROM OLD.PRAZO_RESPOSTA), 2, '0') || '/' ||
            LPAD(EXTRACT(MONTH FROM OLD.PRAZO_RESPOSTA), 2, '0') || '/' ||
            EXTRACT(YEAR FROM OLD.PRAZO_RESPOSTA),
            LPAD(EXTRACT(DAY FROM NEW.PRAZO_RESPOSTA), 2, '0') || '/' ||
            LPAD(EXTRACT(MONTH FROM NEW.PRAZO_RESPOSTA), 2, '0') || '/' ||
            EXTRACT(YEAR FROM NEW.PRAZO_RESPOSTA),
            IIF(NEW.PRORROGADA = 1 AND OLD.PRORROGADA = 0, NEW.JUSTIFICATIVA_PRORROGACAO, :nota));

  IF (NEW.RESPOSTA IS DISTINCT FROM OLD.RESPOSTA) THEN
    INSERT INTO TRAMITACAO (ID_SOLICITACAO, EVENTO, DE, PARA, NOTA)
    VALUES (NEW.ID_SOLICITACAO, 'Resposta', OLD.RESPOSTA, NEW.RESPOSTA, :nota);

  IF (NEW.IDENTIFICACAO IS DISTINCT FROM OLD.IDENTIFICACAO) THEN
    INSERT INTO TRAMITACAO (ID_SOLICITACAO, EVENTO, DE, PARA, NOTA)
    VALUES (NEW.ID_SOLICITACAO, 'Identificação', OLD.IDENTIFICACAO, NEW.IDENTIFICACAO, :nota);
END^

/* A request is registered with no note kept. */
CREATE TRIGGER TRG_SOLICITACAO_NOTA_BI FOR SOLICITACAO ACTIVE BEFORE INSERT POSITION 20 AS
BEGIN
  NEW.NOTA_TRAMITACAO = NULL;
END^

SET TERM ; ^

INSERT INTO TAMBLO_VERSAO (VERSAO) VALUES (4);
COMMIT;
