-- The catalogue's server routines in PL/pgSQL: S.PKG.NAME is the function s.pkg__name, S.NAME is
-- s.name; procedures return void. Numbers are numeric, dates timestamp(0) without time zone. A date
-- argument also comes as text (a literal or a bound text): that form is checked here and a text
-- that is no date is refused naming the routine, rather than read with PostgreSQL's looser rules
-- ('today', 'epoch' ...).
--
-- Session state lives in settings of the session (set_config, not local to a transaction):
--   dudev.empresa           the company of PKG_DUDEV.SET_EMPRESA
--   dudev.nls               '1' once SET_NLS_PARAMETERS ran
--   dudev.inconsistencias   the accounting inconsistencies not yet written, as a JSON array
-- Functions of the engine itself, outside the catalogue, are named engine_*.

-- ---------------------------------------------------------------------------------------------
-- Helpers

-- A date argument in text: YYYY-MM-DD (midnight) or YYYY-MM-DD HH24:MI:SS; empty is NULL.
CREATE OR REPLACE FUNCTION dudev.engine_date_arg(p_value text, p_routine text)
RETURNS timestamp(0) without time zone LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF p_value IS NULL OR p_value = '' THEN
        RETURN NULL;
    END IF;
    IF p_value ~ '^\d{4}-\d{2}-\d{2}( \d{2}:\d{2}:\d{2})?$' THEN
        BEGIN
            RETURN to_timestamp(p_value, CASE WHEN length(p_value) = 10 THEN 'YYYY-MM-DD'
                                              ELSE 'YYYY-MM-DD HH24:MI:SS' END)::timestamp(0) without time zone;
        EXCEPTION WHEN others THEN
            NULL;  -- 2026-02-30 and the like: refused below
        END;
    END IF;
    RAISE EXCEPTION '%: ''%'' is not a date', p_routine, p_value;
END $$;

-- A number as a message writes it: 15, 2.5.
CREATE OR REPLACE FUNCTION dudev.engine_number_text(p_value numeric)
RETURNS text LANGUAGE sql IMMUTABLE AS $$
    SELECT COALESCE(trim_scale(p_value)::text, '')
$$;

-- Sums of quantities: six decimals are all a quantity carries.
CREATE OR REPLACE FUNCTION dudev.engine_quantity(p_value numeric)
RETURNS numeric LANGUAGE sql IMMUTABLE AS $$
    SELECT trim_scale(round(p_value, 6))
$$;

-- ---------------------------------------------------------------------------------------------
-- DUDEV: company, permissions, national settings, error messages

CREATE OR REPLACE FUNCTION dudev.pkg_dudev__set_empresa(p_empresa numeric)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    PERFORM set_config('dudev.empresa', COALESCE(trunc(p_empresa), 0)::text, false);
END $$;

CREATE OR REPLACE FUNCTION dudev.pkg_dudev__set_empresa(p_empresa text)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    v numeric;
BEGIN
    IF p_empresa IS NULL OR p_empresa = '' THEN
        PERFORM dudev.pkg_dudev__set_empresa(NULL::numeric);
        RETURN;
    END IF;
    BEGIN
        v := trim(p_empresa)::numeric;
    EXCEPTION WHEN others THEN
        RAISE EXCEPTION 'SET_EMPRESA: the company must be a number, not ''%''', p_empresa;
    END;
    PERFORM dudev.pkg_dudev__set_empresa(v);
END $$;

CREATE OR REPLACE FUNCTION dudev.pkg_dudev__get_empresa()
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT COALESCE(NULLIF(current_setting('dudev.empresa', true), ''), '0')::numeric
$$;

-- The flags of the user logged in (not of a role set afterwards). A user without a row reads NULL,
-- which callers take as "allowed".
CREATE OR REPLACE FUNCTION dudev.pkg_dudev__get_no_insert()
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT no_insert FROM dudev.usuario WHERE usuario = upper(session_user::text)
$$;

CREATE OR REPLACE FUNCTION dudev.pkg_dudev__get_no_update()
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT no_update FROM dudev.usuario WHERE usuario = upper(session_user::text)
$$;

CREATE OR REPLACE FUNCTION dudev.pkg_dudev__get_no_delete()
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT no_delete FROM dudev.usuario WHERE usuario = upper(session_user::text)
$$;

CREATE OR REPLACE FUNCTION dudev.set_nls_parameters()
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    PERFORM set_config('dudev.nls', '1', false);
END $$;

CREATE OR REPLACE FUNCTION dudev.permissao_empresa(p_empresa numeric)
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN EXISTS (SELECT 1 FROM dudev.usuario_empresa
                              WHERE usuario = upper(session_user::text) AND codigo_empresa = p_empresa)
                THEN 1 ELSE 0 END::numeric
$$;

-- The first pattern in the order the rows were written; LIKE without an escape character, as
-- Oracle's.
CREATE OR REPLACE FUNCTION dudev.pkg_erro__mensagem_erro(p_erro text)
RETURNS text LANGUAGE sql STABLE AS $$
    SELECT COALESCE(
        (SELECT mensagem FROM dudev.mensagem_erro
          WHERE COALESCE(p_erro, '') LIKE padrao ESCAPE '' ORDER BY ordem LIMIT 1),
        CASE WHEN COALESCE(p_erro, '') = '' THEN 'Erro no banco de dados.'
             ELSE 'Erro no banco de dados:' || chr(13) || chr(10) || p_erro END)
$$;

-- ---------------------------------------------------------------------------------------------
-- DUDEV_FIS: accounting

-- Adds one inconsistency (a JSON object with codigo_empresa, data, chave, especie, documento,
-- descricao_erro) to the session's list. The posting trigger's error carries the object in its
-- DETAIL: the failed statement rolls back the list with everything else, so the session that
-- received the error hands the object back here once the failed work is undone.
CREATE OR REPLACE FUNCTION dudev_fis.engine_guarda_inconsistencia(p_inconsistencia text)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    PERFORM set_config('dudev.inconsistencias',
                       (COALESCE(NULLIF(current_setting('dudev.inconsistencias', true), ''), '[]')::jsonb
                        || jsonb_build_array(p_inconsistencia::jsonb))::text,
                       false);
END $$;

CREATE OR REPLACE FUNCTION dudev_fis.pkg_inconsistencia_contabil__grava_inconsistencia()
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO dudev_fis.inconsistencia_contabilizacao
           (codigo_empresa, data, chave, especie, documento, descricao_erro)
    SELECT (i.v ->> 'codigo_empresa')::numeric, (i.v ->> 'data')::timestamp(0) without time zone,
           i.v ->> 'chave', i.v ->> 'especie', i.v ->> 'documento', i.v ->> 'descricao_erro'
      FROM jsonb_array_elements(COALESCE(NULLIF(current_setting('dudev.inconsistencias', true), ''), '[]')::jsonb)
           WITH ORDINALITY AS i(v, n)
     ORDER BY i.n;
END $$;

CREATE OR REPLACE FUNCTION dudev_fis.pkg_inconsistencia_contabil__zera_inconsistencia()
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    PERFORM set_config('dudev.inconsistencias', '[]', false);
END $$;

-- By the account's identifier (not its number).
CREATE OR REPLACE FUNCTION dudev_fis.pkg_conta_contabil__possui_filhos(p_conta numeric)
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN EXISTS (SELECT 1 FROM dudev_fis.conta_contabil WHERE codigo_conta_contabil_pai = p_conta)
                THEN 1 ELSE 0 END::numeric
$$;

-- Online posting of a requisition just written: the commitment must be an account of the company
-- or of its head company. When it is not, the statement fails with CTB_ONLINE (the module answers
-- by writing and showing the inconsistencies), the inconsistency in the error's DETAIL.
CREATE OR REPLACE FUNCTION dudev_mat.engine_posting_check()
RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    v_key text;
    v_inconsistencia jsonb;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM dudev.config_dudev WHERE contabilizacao_online = 1) THEN
        RETURN NULL;
    END IF;
    IF NEW.codigo_empenho IS NOT NULL AND NEW.codigo_empresa IS NOT NULL AND EXISTS (
        SELECT 1 FROM dudev_fis.conta_contabil
         WHERE conta = NEW.codigo_empenho
           AND (codigo_empresa = NEW.codigo_empresa
                OR codigo_empresa IN (SELECT f.codigo_empresa FROM dudev_fis.filial f
                                       WHERE f.codigo_empresa_filial = NEW.codigo_empresa))) THEN
        RETURN NULL;
    END IF;
    v_key := dudev.engine_number_text(NEW.ano_solicitacao) || '/' || dudev.engine_number_text(NEW.numero_solicitacao);
    v_inconsistencia := jsonb_build_object(
        'codigo_empresa', trunc(NEW.codigo_empresa),
        'data', to_char(localtimestamp(0), 'YYYY-MM-DD HH24:MI:SS'),
        'chave', v_key,
        'especie', 'SOLICITACAO COMPRA',
        'documento', dudev.engine_number_text(NEW.numero_solicitacao),
        'descricao_erro',
        CASE WHEN NEW.codigo_empenho IS NULL
             THEN 'Solicitação de compra ' || v_key || ' sem empenho (conta contábil) para contabilizar.'
             ELSE 'Não existe conta contábil para o empenho ' || dudev.engine_number_text(NEW.codigo_empenho)
                  || ' na empresa ' || dudev.engine_number_text(NEW.codigo_empresa)
                  || ' (solicitação de compra ' || v_key || ').' END);
    RAISE EXCEPTION 'ORA-20100: CTB_ONLINE: inconsistências na contabilização da solicitação %', v_key
        USING ERRCODE = 'UDCTB', DETAIL = v_inconsistencia::text;
END $$;

DROP TRIGGER IF EXISTS engine_posting_insert ON dudev_mat.solicitacao_compra;
CREATE TRIGGER engine_posting_insert AFTER INSERT ON dudev_mat.solicitacao_compra
    FOR EACH ROW EXECUTE FUNCTION dudev_mat.engine_posting_check();
-- Saving a requisition writes these columns; a write-off, which touches none of them, posts nothing.
DROP TRIGGER IF EXISTS engine_posting_update ON dudev_mat.solicitacao_compra;
CREATE TRIGGER engine_posting_update
    AFTER UPDATE OF codigo_empenho, codigo_empresa, codigo_material, quantidade ON dudev_mat.solicitacao_compra
    FOR EACH ROW EXECUTE FUNCTION dudev_mat.engine_posting_check();

-- ---------------------------------------------------------------------------------------------
-- DUDEV_MAT: stock, consumption, requisitions and purchase orders

-- Ins minus outs of the material in the warehouse up to the moment, inclusive.
CREATE OR REPLACE FUNCTION dudev_mat.estoque_atual_almoxarifado(p_material numeric, p_almoxarifado numeric,
                                                               p_data timestamp(0) without time zone)
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN p_material IS NULL OR p_almoxarifado IS NULL OR p_data IS NULL THEN NULL
                ELSE dudev.engine_quantity(COALESCE(
                         (SELECT sum(CASE tipo WHEN 'E' THEN quantidade WHEN 'S' THEN -quantidade END)
                            FROM dudev_mat.movimento_estoque
                           WHERE codigo_material = p_material AND codigo_almoxarifado = p_almoxarifado
                             AND data <= p_data), 0)) END
$$;

CREATE OR REPLACE FUNCTION dudev_mat.estoque_atual_almoxarifado(p_material numeric, p_almoxarifado numeric,
                                                               p_data text)
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT dudev_mat.estoque_atual_almoxarifado(p_material, p_almoxarifado,
                                                dudev.engine_date_arg(p_data, 'ESTOQUE_ATUAL_ALMOXARIFADO'))
$$;

-- Outs in the company's warehouses between two moments, both inclusive.
CREATE OR REPLACE FUNCTION dudev_mat.saidas(p_material numeric, p_de timestamp(0) without time zone,
                                            p_ate timestamp(0) without time zone, p_empresa numeric)
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN p_material IS NULL OR p_de IS NULL OR p_ate IS NULL OR p_empresa IS NULL THEN NULL
                ELSE dudev.engine_quantity(COALESCE(
                         (SELECT sum(m.quantidade) FROM dudev_mat.movimento_estoque m
                           WHERE m.codigo_material = p_material
                             AND m.codigo_almoxarifado IN (SELECT a.codigo_almoxarifado FROM dudev_mat.almoxarifado a
                                                            WHERE a.codigo_empresa = p_empresa)
                             AND m.data >= p_de AND m.data <= p_ate AND m.tipo = 'S'), 0)) END
$$;

CREATE OR REPLACE FUNCTION dudev_mat.saidas(p_material numeric, p_de text, p_ate text, p_empresa numeric)
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT dudev_mat.saidas(p_material, dudev.engine_date_arg(p_de, 'SAIDAS'),
                            dudev.engine_date_arg(p_ate, 'SAIDAS'), p_empresa)
$$;

-- The three whole months before the month of the date, averaged.
CREATE OR REPLACE FUNCTION dudev_mat.pkg_solicitacao_compra__consumo_medio_trimestre(
    p_material numeric, p_data timestamp(0) without time zone, p_empresa numeric)
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT dudev.engine_quantity(
               dudev_mat.saidas(p_material,
                                (date_trunc('month', p_data) - interval '3 months')::timestamp(0) without time zone,
                                (date_trunc('month', p_data) - interval '1 second')::timestamp(0) without time zone,
                                p_empresa) / 3)
$$;

CREATE OR REPLACE FUNCTION dudev_mat.pkg_solicitacao_compra__consumo_medio_trimestre(
    p_material numeric, p_data text, p_empresa numeric)
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT dudev_mat.pkg_solicitacao_compra__consumo_medio_trimestre(
               p_material, dudev.engine_date_arg(p_data, 'CONSUMO_MEDIO_TRIMESTRE'), p_empresa)
$$;

-- Requisitions still waiting to be bought, but the one being edited (year and number; an unnumbered
-- one excludes only unnumbered rows). The date is a day: requisitions made any time that day count.
-- Warehouse NULL or 0: every warehouse of the company.
CREATE OR REPLACE FUNCTION dudev_mat.pkg_solicitacao_compra__quantidade_solicitacao(
    p_material numeric, p_almoxarifado numeric, p_empresa numeric, p_data timestamp(0) without time zone,
    p_ano numeric, p_numero numeric)
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN p_material IS NULL OR p_empresa IS NULL OR p_data IS NULL THEN NULL
                ELSE dudev.engine_quantity(COALESCE(
                         (SELECT sum(quantidade) FROM dudev_mat.solicitacao_compra
                           WHERE codigo_material = p_material AND codigo_empresa = p_empresa
                             AND (COALESCE(p_almoxarifado, 0) = 0 OR codigo_almoxarifado = p_almoxarifado)
                             AND data < date_trunc('day', p_data) + interval '1 day'
                             AND aprovado IN ('S', 'P') AND id_item_compra IS NULL AND data_baixa IS NULL
                             AND NOT (ano_solicitacao IS NOT DISTINCT FROM p_ano
                                      AND numero_solicitacao IS NOT DISTINCT FROM p_numero)), 0)) END
$$;

CREATE OR REPLACE FUNCTION dudev_mat.pkg_solicitacao_compra__quantidade_solicitacao(
    p_material numeric, p_almoxarifado numeric, p_empresa numeric, p_data text, p_ano numeric, p_numero numeric)
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT dudev_mat.pkg_solicitacao_compra__quantidade_solicitacao(
               p_material, p_almoxarifado, p_empresa, dudev.engine_date_arg(p_data, 'QUANTIDADE_SOLICITACAO'),
               p_ano, p_numero)
$$;

-- The price of the latest purchase of the material by the company up to the day, inclusive.
CREATE OR REPLACE FUNCTION dudev_mat.pkg_solicitacao_compra__valor_ultima_compra(
    p_material numeric, p_data timestamp(0) without time zone, p_empresa numeric)
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT i.valor_unitario FROM dudev_mat.item_ordem_compra i
      JOIN dudev_mat.ordem_compra o
        ON o.ano_ordem_compra = i.ano_ordem_compra AND o.numero_ordem_compra = i.numero_ordem_compra
     WHERE i.codigo_material = p_material AND o.codigo_empresa = p_empresa
       AND o.data < date_trunc('day', p_data) + interval '1 day'
     ORDER BY o.data DESC, o.ano_ordem_compra DESC, o.numero_ordem_compra DESC, i.valor_unitario DESC
     LIMIT 1
$$;

CREATE OR REPLACE FUNCTION dudev_mat.pkg_solicitacao_compra__valor_ultima_compra(
    p_material numeric, p_data text, p_empresa numeric)
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT dudev_mat.pkg_solicitacao_compra__valor_ultima_compra(
               p_material, dudev.engine_date_arg(p_data, 'VALOR_ULTIMA_COMPRA'), p_empresa)
$$;

-- Quantities of the company's open orders not yet received.
CREATE OR REPLACE FUNCTION dudev_mat.pkg_ordem_compra__quantidade_pendente(p_material numeric, p_empresa numeric)
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN p_material IS NULL OR p_empresa IS NULL THEN NULL
                ELSE dudev.engine_quantity(COALESCE(
                         (SELECT sum(i.quantidade - COALESCE(i.quantidade_recebida, 0))
                            FROM dudev_mat.item_ordem_compra i
                            JOIN dudev_mat.ordem_compra o
                              ON o.ano_ordem_compra = i.ano_ordem_compra
                             AND o.numero_ordem_compra = i.numero_ordem_compra
                           WHERE i.codigo_material = p_material AND o.codigo_empresa = p_empresa
                             AND o.situacao = 'A'), 0)) END
$$;
