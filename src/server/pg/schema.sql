-- What cannot be generated from the table declarations: the views, Oracle's DUAL and the rules that
-- keep the single-row tables single. Runs after the tables exist, as the schemas' owner.

-- The requisition list reads this view for one company with situation conditions, often only its
-- first rows: every derived column is one primary-key lookup per row.
CREATE VIEW dudev_mat.v_solicitacao_compra_aberto AS
SELECT s.id_solicitacao_compra, s.ano_solicitacao, s.numero_solicitacao, s.codigo_objeto_custo,
       s.codigo_material, s.ano_processo, s.numero_processo, s.data, s.quantidade, s.previsao_entrega,
       s.aprovado, s.autorizante, s.marca, s.codigo_usuario, s.tipo, s.forma,
       s.codigo_objeto_custo_orcamento, s.codigo_empenho, s.observacao, s.codigo_funcionario,
       s.uso_interno, s.codigo_unidade_medida, s.codigo_empresa, s.data_aprovacao, s.prioridade,
       s.codigo_almoxarifado, s.sequencial_ordem_servico, s.data_baixa, s.usuario_baixa,
       s.id_item_compra, s.id_solicitacao_lote, s.codigo_antigo, s.bk_usuario,
       s.usuario_redirecionamento, s.data_redirecionamento,
       m.nome AS material,
       m.codigo_familia AS codigo_familia,
       f.nome AS familia,
       m.codigo_grupo AS codigo_grupo,
       g.nome AS grupo,
       COALESCE(u.descricao, um.descricao) AS unidade_medida,
       COALESCE(oc.numero_ordem_compra, 0) AS ordem_compra,
       os.descricao_ordem_servico AS descricao_ordem_servico,
       m.codigo_unidade_medida AS unidade_medida_material,
       e.descricao AS empenho,
       e.codigo_grupo_empenho AS codigo_grupo_empenho,
       ge.descricao AS grupo_empenho
  FROM dudev_mat.solicitacao_compra s
  LEFT JOIN dudev_mat.material m ON m.codigo_material = s.codigo_material
  LEFT JOIN dudev_mat.familia f ON f.codigo_familia = m.codigo_familia
  LEFT JOIN dudev_mat.grupo g ON g.codigo_familia = m.codigo_familia AND g.codigo_grupo = m.codigo_grupo
  LEFT JOIN dudev_mat.unidade_medida u ON u.codigo_unidade_medida = s.codigo_unidade_medida
  LEFT JOIN dudev_mat.unidade_medida um ON um.codigo_unidade_medida = m.codigo_unidade_medida
  LEFT JOIN dudev_mat.ordem_compra oc
         ON oc.ano_ordem_compra = s.ano_processo AND oc.numero_ordem_compra = s.numero_processo
  LEFT JOIN dudev_man.ordem_servico os ON os.sequencial_ordem_servico = s.sequencial_ordem_servico
  LEFT JOIN dudev_ger.empenho e ON e.codigo_empenho = s.codigo_empenho
  LEFT JOIN dudev_ger.grupo_empenho ge ON ge.codigo_grupo_empenho = e.codigo_grupo_empenho;

CREATE VIEW dudev_mat.v_almoxarifado AS
SELECT codigo_almoxarifado, codigo_empresa, nome, codigo_objeto_custo, ativo
  FROM dudev_mat.almoxarifado
 WHERE ativo = 1;

-- Single-row tables: a second row or a missing row would make every reader's "first row" answer
-- arbitrary or empty.
CREATE FUNCTION dudev.engine_config_one_row() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        -- Two sessions inserting at once would each see an empty table.
        LOCK TABLE dudev.config_dudev IN SHARE ROW EXCLUSIVE MODE;
        IF EXISTS (SELECT 1 FROM dudev.config_dudev) THEN
            RAISE EXCEPTION 'DUDEV.CONFIG_DUDEV holds a single row';
        END IF;
        RETURN NEW;
    END IF;
    RAISE EXCEPTION 'DUDEV.CONFIG_DUDEV holds a single row';
END $$;

CREATE TRIGGER config_dudev_one_row BEFORE INSERT OR DELETE ON dudev.config_dudev
    FOR EACH ROW EXECUTE FUNCTION dudev.engine_config_one_row();
CREATE TRIGGER config_dudev_no_truncate BEFORE TRUNCATE ON dudev.config_dudev
    FOR EACH STATEMENT EXECUTE FUNCTION dudev.engine_config_one_row();

INSERT INTO dudev.config_dudev DEFAULT VALUES;

-- The session table carries what a host hands its module within one database session. Every
-- session sees, and so takes, only the rows it left itself: two hosts handing over at the same
-- moment never take each other's language, company or user. A session is its server process and
-- that process's start, so a later process given the same number is another session. Even the
-- table's owner is held to this; only a superuser sees every row.
CREATE FUNCTION dudev.engine_session_key() RETURNS text LANGUAGE sql STABLE AS $$
    SELECT pg_backend_pid()::text || '@' || backend_start::text FROM pg_stat_activity WHERE pid = pg_backend_pid()
$$;
ALTER TABLE dudev.dudev_session ADD COLUMN engine_session text NOT NULL DEFAULT dudev.engine_session_key();
CREATE POLICY dudev_session_own ON dudev.dudev_session
    USING (engine_session = (SELECT dudev.engine_session_key()))
    WITH CHECK (engine_session = (SELECT dudev.engine_session_key()));
ALTER TABLE dudev.dudev_session ENABLE ROW LEVEL SECURITY;
ALTER TABLE dudev.dudev_session FORCE ROW LEVEL SECURITY;
